"""The web page's addresses that README.md shows, opened in a real headless
Chromium from the built site, served by the command that `make serve-web`
runs: the explorer's must open with the state its address holds, every
picture drawn and no part of it refused; the program's must draw, wait for
its key and end with status 0 when the key comes, as a visitor ends it.

The addresses are read from the README itself (the `http://` lines of its
blocks marked `text`), so an address added there is tested too; one of
neither page fails. Needs the built site (WEB_SITE), Debian's chromium,
chromedriver and python3-selenium.
"""

import os
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
README = os.environ.get("README", os.path.join(SOURCE, "README.md"))
SITE = os.environ.get("WEB_SITE", os.path.join(SOURCE, "build", "web", "site"))
README_ORIGIN = "http://127.0.0.1:8000"
DEADLINE_S = 120
SKIPPED = 77  # the exit status CTest takes for a skipped test

sys.path.insert(0, HERE)
from test_readme import dry_make, page_addresses, wait_until  # noqa: E402


def state_fields(text):
    mark, *fields = text.split()
    return mark, dict(field.split("=", 1) for field in fields)


class ReadmePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The server is serve-web's own command, on a free port and over the site built here.
        recipe = dry_make(["serve-web"]).stdout.splitlines()[-1]
        words = shlex.split(recipe)
        assert words[:3] == ["python3", "-m", "http.server"], recipe
        assert words[words.index("--directory") + 1] == "build/web/site", recipe
        words[words.index("--directory") + 1] = SITE
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            words[3] = str(probe.getsockname()[1])
        cls.origin = f"http://127.0.0.1:{words[3]}"
        cls.server = subprocess.Popen(words, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.profile = tempfile.mkdtemp(prefix="cgajulia-readme-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for flag in ["--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", f"--user-data-dir={cls.profile}",
                     "--window-size=1000,700"]:
            options.add_argument(flag)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium will not start as root without it
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        cls.browser = webdriver.Chrome(
            service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
            options=options)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.terminate()
        cls.server.wait(timeout=30)
        shutil.rmtree(cls.profile, ignore_errors=True)

    def js(self, script):
        return self.browser.execute_script(script)

    def wait_for(self, script, what):
        wait_until(lambda: self.js(script), what, DEADLINE_S, 0.05)

    def test_every_address_the_readme_shows_opens_as_it_says(self):
        with open(README, encoding="utf-8") as f:
            addresses = page_addresses(f.read())
        self.assertTrue(addresses)
        self.assertIsNone(self.server.poll(), "the server ended")

        def answers():
            try:
                urllib.request.urlopen(self.origin + "/index.html", timeout=5).close()
            except OSError:
                return False
            return True
        wait_until(answers, "the page served")
        for address in addresses:
            with self.subTest(address=address):
                self.assertTrue(address.startswith(README_ORIGIN + "/"), address)
                here = self.origin + address[len(README_ORIGIN):]
                page = urllib.parse.urlsplit(here).path
                self.browser.get("about:blank")  # the same address again would not load anew
                self.browser.get_log("browser")
                if page == "/index.html":
                    self.explorer(here)
                elif page == "/program.html":
                    self.program(here)
                else:
                    self.fail(f"an address of no page this test knows: {address}")
                errors = [e for e in self.browser.get_log("browser") if e["level"] == "SEVERE"]
                self.assertEqual(errors, [])

    def explorer(self, address):
        self.browser.get(address)
        self.wait_for("return window.explorer && explorer.ready && explorer.quiet",
                      "every picture drawn in full")
        self.assertEqual(self.js("return explorer.addressNotes"), [])
        fragment = urllib.parse.unquote(urllib.parse.urlsplit(address).fragment)
        if fragment:
            asked_mark, asked = state_fields(fragment)
            mark, shown = state_fields(self.js("return explorer.state()"))
            self.assertEqual(mark, asked_mark)
            for name, value in asked.items():
                self.assertEqual(shown.get(name), value, name)

    def program(self, address):
        self.browser.get(address)
        self.wait_for("return window.page && page.state === 'waiting'",
                      "the picture drawn and the key awaited")
        ActionChains(self.browser).send_keys("x").perform()
        self.wait_for("return page.state === 'ended'", "the program ended by the key")
        self.assertEqual(self.js("return page.exitStatus"), 0)
        query = urllib.parse.urlsplit(address).query
        if query.count("&") == 1:
            # c as the page shows it beside the picture and in its title.
            self.assertEqual(self.browser.title, "cgajulia: c = " +
                             self.browser.find_element(By.ID, "c").text)


if __name__ == "__main__":
    if not os.path.isfile(os.path.join(SITE, "index.html")):
        print(f"skipped: {SITE} has no page; make web builds it", file=sys.stderr)
        sys.exit(SKIPPED)
    unittest.main()
