#!/usr/bin/python3
"""Remakes the README's picture of the explorer's page (docs/explorer-web.png)
in headless Chromium: the page opened at an address that holds its state, c
dragged along the locus with the pointer, and the full pictures drawn.
Needs the built page (make web), chromium, chromium-driver and python3-selenium.
"""

import functools
import http.server
import os
import shutil
import tempfile
import threading
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.actions.action_builder import ActionBuilder

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SITE = os.path.join(ROOT, "build", "web", "site")
STATE = ("cgajulia-explore/1 c=0.123,-0.745 view=0,0,3.4 locus=0.4,0,3.2 "
         "colours=white,black textbook=0 follow=0")


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def wait(chrome, script):
    deadline = time.monotonic() + 60
    while not chrome.execute_script(script):
        if time.monotonic() > deadline:
            raise RuntimeError(f"the page never got to: {script}")
        time.sleep(0.1)


def main():
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Quiet, directory=SITE))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix="cgajulia-picture-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={profile}", "--window-size=1100,640",
                 "--hide-scrollbars"]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    chrome = webdriver.Chrome(service=Service(shutil.which("chromedriver") or
                                              "/usr/bin/chromedriver"), options=options)
    try:
        port = server.server_address[1]
        chrome.get(f"http://127.0.0.1:{port}/index.html#" + urllib.parse.quote(STATE))
        wait(chrome, "return window.explorer && explorer.ready && explorer.quiet")
        # c dragged from the rabbit to a spiral near the seahorse valley.
        start = chrome.execute_script("return Array.from(explorer.locusPixel(0.123, -0.745))")
        end = chrome.execute_script("return Array.from(explorer.locusPixel(0.7454, 0.113))")
        actions = ActionBuilder(chrome)
        actions.pointer_action.move_to_location(int(start[0]), int(start[1]))
        actions.pointer_action.pointer_down()
        for i in range(1, 11):
            actions.pointer_action.move_to_location(int(start[0] + (end[0] - start[0]) * i / 10),
                                                    int(start[1] + (end[1] - start[1]) * i / 10))
        actions.pointer_action.release()
        actions.perform()
        wait(chrome, "return explorer.quiet")
        chrome.save_screenshot(os.path.join(ROOT, "docs", "explorer-web.png"))
    finally:
        chrome.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
