#!/usr/bin/python3
"""Remakes the README's picture of the web page (docs/web.png) in headless
Chromium: the page drawing Douady's rabbit, with the picker beside it.
Needs the built page (make web), chromium, chromium-driver and python3-selenium.
"""

import functools
import http.server
import os
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SITE = os.path.join(ROOT, "build", "web", "site")


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Quiet, directory=SITE))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix="cgajulia-picture-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={profile}", "--window-size=1040,800",
                 "--hide-scrollbars"]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    chrome = webdriver.Chrome(service=Service(shutil.which("chromedriver") or
                                              "/usr/bin/chromedriver"), options=options)
    try:
        port = server.server_address[1]
        chrome.get(f"http://127.0.0.1:{port}/program.html?0.123&-0.745")
        deadline = time.monotonic() + 60
        while not chrome.execute_script("return page.state === 'waiting' && page.pickerReady"):
            if time.monotonic() > deadline:
                raise RuntimeError("the page did not finish drawing")
            time.sleep(0.1)
        chrome.save_screenshot(os.path.join(ROOT, "docs", "web.png"))
    finally:
        chrome.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
