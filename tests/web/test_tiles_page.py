"""The tile page in a real headless Chromium: it opens pyramids that
cgajulia-render --tiles wrote, in both layouts, and at a zoom shows each level's
own tiles where they belong, pixel for pixel; it asks nothing of any other origin.

Needs the built site (WEB_SITE, from `make web`, with Debian's libjs-leaflet),
the native cgajulia-render, Debian's chromium, chromedriver and python3-selenium.
"""

import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "render"))
from png_reader import read_png, read_png_file  # noqa: E402

SITE = os.environ.get("WEB_SITE", "../../build/web/site")
RENDER = os.environ.get("CGAJULIA_RENDER", "../../build/debug/cgajulia-render")
DEADLINE_S = 120
SKIPPED = 77  # the exit status CTest takes for a skipped test
SITE_FILES = ["tiles.html", "tiles_page.js", "tiles.css", "leaflet/leaflet.js",
              "leaflet/leaflet.css"]
TILE = 256
# A pyramid of 2000 x 1400 pixels: zooms 0 .. 3 in the XYZ layout, the same
# levels as deep zoom's 8 .. 11.
PICTURE = ["0.123", "-0.745", "-s", "2000x1400", "--mode", "potential", "-q"]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def missing_from_site():
    return [name for name in SITE_FILES if not os.path.isfile(os.path.join(SITE, name))]


class TilePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = missing_from_site()
        if missing:
            raise RuntimeError(f"{SITE} lacks {', '.join(missing)}: run make web first")
        # The site, and beside its pages the pyramids, served from one folder.
        cls.root = tempfile.mkdtemp(prefix="cgajulia-tiles-")
        for name in os.listdir(SITE):
            os.symlink(os.path.abspath(os.path.join(SITE, name)), os.path.join(cls.root, name))
        for layout in ("xyz", "dzi"):
            result = subprocess.run([RENDER, *PICTURE, "--tile-layout", layout, "--tiles",
                                     os.path.join(cls.root, layout)], capture_output=True,
                                    timeout=600)
            assert result.returncode == 0, result.stderr.decode()
        handler = functools.partial(QuietHandler, directory=cls.root)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.origin = f"http://127.0.0.1:{cls.server.server_address[1]}"
        cls.profile = tempfile.mkdtemp(prefix="cgajulia-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", f"--user-data-dir={cls.profile}",
                     "--window-size=1200,800", "--force-device-scale-factor=1"]:
            options.add_argument(flag)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium will not start as root without it
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        driver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
        cls.browser = webdriver.Chrome(service=Service(driver), options=options)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.profile, ignore_errors=True)
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.browser.get("about:blank")
        self.browser.get_log("performance")
        self.browser.get_log("browser")

    def tearDown(self):
        requests = []
        for entry in self.browser.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                requests.append(message["params"]["request"]["url"])
        for url in requests:
            self.assertTrue(url.startswith(self.origin + "/") or url.startswith("data:"),
                            f"a request left the origin: {url}")
        errors = [e for e in self.browser.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(errors, [])

    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def wait_for(self, script, what):
        deadline = time.monotonic() + DEADLINE_S
        while time.monotonic() < deadline:
            value = self.js(script)
            if value:
                return value
            time.sleep(0.05)
        self.fail(f"timed out waiting for {what}; page state {self.js('return tiles.state')}")

    def wait_ready(self):
        self.wait_for("return tiles.state === 'ready' || tiles.state === 'failed'", "the tiles")
        self.assertEqual(self.js("return tiles.state"), "ready",
                         self.browser.find_element(By.ID, "note").text)

    def tile_file(self, layout, z, x, y):
        if layout == "xyz":
            return os.path.join(self.root, "xyz", str(z), str(x), f"{y}.png")
        return os.path.join(self.root, "dzi", "pyramid_files", str(z + 8), f"{x}_{y}.png")

    def test_a_zoom_shows_its_own_levels_tiles_where_they_belong(self):
        for layout in ("xyz", "dzi"):
            for z, (tx, ty) in [(1, (1, 0)), (3, (4, 3)), (3, (7, 5))]:
                with self.subTest(layout=layout, zoom=z, tile=(tx, ty)):
                    index = "pyramid.json" if layout == "xyz" else "pyramid.dzi"
                    self.browser.get(f"{self.origin}/tiles.html?pyramid={layout}/{index}")
                    self.wait_ready()
                    # The tile's pixel (100, 60) at the map's centre.
                    px, py = tx * TILE + 100, ty * TILE + 60
                    self.js("tiles.map.setView(tiles.map.unproject([arguments[0], arguments[1]],"
                            " arguments[2]), arguments[2], {animate: false})", px, py, z)
                    self.wait_ready()
                    self.assertEqual(self.js("return tiles.map.getZoom()"), z)
                    centre = self.js("var s = tiles.map.getSize(); return [s.x / 2, s.y / 2]")
                    shot = read_png(self.browser.get_screenshot_as_png())
                    tile = read_png_file(self.tile_file(layout, z, tx, ty))
                    left, top = int(centre[0]) - 100, int(centre[1]) - 60
                    differing = 0
                    for j in range(tile.height):
                        for i in range(tile.width):
                            if shot.rows[top + j][left + i][:3] != tile.rows[j][i]:
                                differing += 1
                    self.assertEqual(differing, 0, f"{differing} pixels differ from the tile")

    def test_the_zoom_button_brings_the_next_levels_tiles(self):
        self.browser.get(f"{self.origin}/tiles.html?pyramid=xyz/pyramid.json")
        self.wait_ready()
        before = self.js("return tiles.map.getZoom()")
        self.browser.find_element(By.CSS_SELECTOR, ".leaflet-control-zoom-in").click()
        self.wait_for(f"return tiles.map.getZoom() === {before + 1}", "the next zoom")
        self.wait_ready()
        shown = self.js("return Array.from(document.querySelectorAll('img.leaflet-tile-loaded'))"
                        ".filter(function (t) { return t.getBoundingClientRect().width > 0; })"
                        ".map(function (t) { return new URL(t.src).pathname; })")
        self.assertIn(f"/xyz/{before + 1}/0/0.png", shown)

    def test_a_folder_without_a_pyramid_is_said_so(self):
        self.browser.get(f"{self.origin}/tiles.html?pyramid=nothing")
        self.wait_for("return tiles.state === 'failed'", "the failure")
        self.assertIn("no pyramid.json or pyramid.dzi", self.browser.find_element(By.ID, "note").text)
        self.browser.get_log("browser")  # the 404s the page reports itself


if __name__ == "__main__":
    if missing_from_site():
        print(f"skipped: {SITE} lacks {', '.join(missing_from_site())}; run make web first")
        sys.exit(SKIPPED)
    unittest.main()
