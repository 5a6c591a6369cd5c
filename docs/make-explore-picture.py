#!/usr/bin/env python3
"""Remakes docs/explore.png: cgajulia-explore in a real window under a private
Xvfb, c dragged across the locus to a spiral near the edge of the main
cardioid, and the Julia pane zoomed in a step. Needs a build (build/release by default,
or the path given) and xvfb, xdotool and imagemagick."""

import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from xserver import XServer  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release")
x = XServer("1280x1024x24")
process = subprocess.Popen([os.path.join(build, "cgajulia-explore"), "-s", "1100x640",
                            "--textbook", "-0.5", "0.3", "--colours", "light-cyan"],
                           env=x.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
try:
    window = x.find_window("cgajulia-explore", process)
    # The locus pane's default view: centre -0.5 (textbook), 3.4 wide.
    pane, width, height = 1100 * 5 // 8, 1100 - 1100 * 5 // 8, 640
    step = 3.4 / width

    def pixel(re, im):
        return (str(round(pane + width / 2 - 0.5 + (re + 0.5) / step)),
                str(round(height / 2 - 0.5 - im / step)))

    x.run("xdotool", "mousemove", "--window", window, *pixel(-0.5, 0.3), "mousedown", "1")
    for k in range(1, 11):
        x.run("xdotool", "mousemove", "--window", window,
              *pixel(-0.5 - 0.0246 * k, 0.3 - 0.0187 * k))
    x.run("xdotool", "mouseup", "1")
    # One wheel step in at the middle of the Julia pane.
    x.run("xdotool", "mousemove", "--window", window, str(pane // 2), str(height // 2), "click", "4")
    x.press(window, "p")
    print(process.stdout.readline().decode().strip())
    # The picture is there when two screenshots a moment apart are the same.
    previous = None
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        shot = x.screenshot(window)
        if shot == previous:
            break
        previous = shot
        time.sleep(0.5)
    subprocess.run(["/usr/bin/import", "-window", window, os.path.join(ROOT, "docs", "explore.png")],
                   env=x.env(), check=True)
    x.press(window, "q")
    process.communicate(timeout=30)
finally:
    if process.poll() is None:
        process.kill()
    x.close()
