"""The web page in a real headless Chromium: the pictures beside the native
in-memory screen for the same seed, keys and taps, the address as the command
line, the picker, and a page that asks nothing of any other origin.

Needs the built site (WEB_SITE, from `make web`), the native screen_dump and
bounded_probe helpers, Debian's chromium, chromedriver and python3-selenium.
"""

import functools
import http.server
import json
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SITE = os.environ.get("WEB_SITE", "../../build/web/site")
SCREEN_DUMP = os.environ.get("SCREEN_DUMP", "../../build/debug/tests/screen_dump")
BOUNDED_PROBE = os.environ.get("BOUNDED_PROBE", "../../build/debug/tests/bounded_probe")
DEADLINE_S = 60
SEED = 7
SKIPPED = 77  # the exit status CTest takes for a skipped test
SITE_FILES = ["program.html", "page.js", "page.css", "cgajulia.js", "cgajulia.wasm",
              "locus_worker.js", "locus.js", "locus.wasm"]

# The famous sets of f(z) = z^2 - c.
FAMOUS = [("1", "0"),              # the basilica
          ("0.123", "-0.745"),     # Douady's rabbit
          ("-0.25", "0"),          # a circle-like disc's edge
          ("0.7454", "0.113"),     # near the seahorse valley
          ("0.25", "0.5")]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    # When set, the program's module is not sent until the event is: the page
    # is there and takes keys, the program has not started.
    module_gate = None

    def do_GET(self):
        gate = QuietHandler.module_gate
        if gate is not None and self.path.split("?")[0].endswith("/cgajulia.wasm"):
            gate.wait(DEADLINE_S)
        super().do_GET()

    def log_message(self, *args):
        pass


def spans(count, source):
    """The source range under each of count cells, as the picture logic has it."""
    result = []
    for i in range(count):
        first = i * source // count
        result.append((first, max(first + 1, (i + 1) * source // count)))
    return result


def scaled(screen, width, height):
    """The 640x200 screen (rows of '0'/'1') as a width x height picture: a target
    pixel is lit when any screen pixel under it is."""
    columns = spans(width, 640)
    rows = []
    for first, last in spans(height, 200):
        merged = [any(screen[y][x] == "1" for y in range(first, last)) for x in range(640)]
        rows.append("".join("1" if any(merged[a:b]) else "0" for a, b in columns))
    return rows


def native(*args, seed=SEED):
    """The c the native build uses (None when given) and its screen, for seed."""
    import subprocess
    out = subprocess.run([SCREEN_DUMP, "--seed", str(seed), *args], check=True,
                         capture_output=True, text=True, timeout=60).stdout.splitlines()
    c = None
    if not args:
        c = tuple(float(part) for part in out[0].split())
        out = out[1:]
    return c, out


def bounded(re_part, im_part):
    import subprocess
    status = subprocess.run([BOUNDED_PROBE, re_part, im_part], timeout=30).returncode
    assert status in (0, 1)
    return status == 0


def missing_from_site():
    """The files of the built page that SITE lacks."""
    return [name for name in SITE_FILES if not os.path.isfile(os.path.join(SITE, name))]


def parse_c(text):
    """c from the page's "c = RE + IMi" (or - IMi)."""
    body = text.split("c = ", 1)[1].rstrip("i")
    re_part, sign, im_part = body.split(" ")
    return float(re_part), (-1 if sign == "-" else 1) * float(im_part)


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = missing_from_site()
        if missing:
            raise RuntimeError(f"{SITE} lacks {', '.join(missing)}: run make web first")
        handler = functools.partial(QuietHandler, directory=os.path.abspath(SITE))
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.origin = f"http://127.0.0.1:{cls.server.server_address[1]}"
        cls.profile = tempfile.mkdtemp(prefix="cgajulia-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", f"--user-data-dir={cls.profile}",
                     "--window-size=1300,900"]:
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

    def setUp(self):
        # What the browser did before this case (its own start page) is not the page's.
        self.browser.get("about:blank")
        self.browser.get_log("performance")
        self.browser.get_log("browser")

    def tearDown(self):
        # Every page of every case: nothing asked of another origin, no error.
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

    # --- helpers ---------------------------------------------------------------

    def open(self, query, seed=SEED):
        address = f"{self.origin}/program.html{query}" + (f"#seed={seed}" if seed is not None else "")
        self.browser.get("about:blank")  # the same address again would not load anew
        self.browser.get(address)

    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def wait_for(self, script, what):
        deadline = time.monotonic() + DEADLINE_S
        while time.monotonic() < deadline:
            value = self.js(script)
            if value:
                return value
            time.sleep(0.05)
        self.fail(f"timed out waiting for {what}; page state {self.js('return page.state')}")

    def wait_state(self, state):
        return self.wait_for(f"return page.state === '{state}'", f"state {state}")

    def canvas(self):
        return self.js("""
            var canvas = document.getElementById('screen');
            var w = canvas.width, h = canvas.height;
            var data = canvas.getContext('2d').getImageData(0, 0, w, h).data;
            var rows = [];
            for (var y = 0; y < h; ++y) {
              var row = '';
              for (var x = 0; x < w; ++x) row += data[4 * (y * w + x)] > 127 ? '1' : '0';
              rows.push(row);
            }
            return [w, h, rows];""")

    def assert_canvas_shows(self, screen, size=(640, 480)):
        width, height, rows = self.canvas()
        self.assertEqual((width, height), size)
        expected = scaled(screen, width, height)
        wrong = sum(a != b for row, want in zip(rows, expected) for a, b in zip(row, want))
        self.assertEqual(wrong, 0, f"{wrong} pixels of the canvas differ from the native screen")

    def caption(self):
        title = self.browser.title
        self.assertTrue(title.startswith("cgajulia: c = "), title)
        beside = self.browser.find_element(By.ID, "c").text
        self.assertEqual("cgajulia: c = " + beside, title, "c beside the canvas and in the title")
        return parse_c(title)

    def assert_position_shown(self, position):
        """The program wrote only the position, and the page says what it means and
        that no c was drawn."""
        output = self.browser.find_element(By.ID, "output")
        self.assertEqual(self.js("return arguments[0].textContent", output), position + "\n")
        self.assertTrue(output.is_displayed())
        meaning = self.browser.find_element(By.ID, "meaning")
        self.assertTrue(meaning.is_displayed(), "the position's meaning is shown")
        self.assertIn("position of the character where reading stopped", meaning.text)
        number, words = output.rect, meaning.rect
        self.assertGreaterEqual(words["x"], number["x"] + number["width"], "beside the number")
        self.assertLess(abs(words["y"] - number["y"]), number["height"], "on its line")
        c_line = self.browser.find_element(By.ID, "c-line").text
        self.assertNotIn("being chosen", c_line)
        self.assertIn("not", c_line)
        self.assertFalse(self.browser.find_element(By.ID, "same").is_displayed(),
                         "no c to draw the same again")
        self.assertTrue(self.browser.find_element(By.ID, "new").is_displayed())

    def picker_box(self):
        return self.js("""var box = document.getElementById('picker').getBoundingClientRect();
                          return [box.left + scrollX, box.top + scrollY, box.width,
                                  box.height];""")

    def load_with_the_module_held(self, query):
        """Opens the page with its program's module held back at the server."""
        self.gate = threading.Event()
        QuietHandler.module_gate = self.gate
        self.addCleanup(self.release_the_module)
        self.browser.execute_cdp_cmd("Network.enable", {})
        # From the cache the module would come without asking.
        self.browser.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        self.addCleanup(self.browser.execute_cdp_cmd, "Network.setCacheDisabled",
                        {"cacheDisabled": False})
        self.browser.get("about:blank")
        self.js("location.href = arguments[0]", f"{self.origin}/program.html{query}#seed={SEED}")
        self.wait_for("return typeof page === 'object' && document.readyState !== 'loading'"
                      " && page.state", "the page without its program")
        self.assertEqual(self.js("return page.state"), "loading")

    def release_the_module(self):
        QuietHandler.module_gate = None
        self.gate.set()

    def press(self, key):
        ActionChains(self.browser).send_keys(key).perform()

    def tap_screen(self, kind=interaction.POINTER_MOUSE):
        box = self.browser.find_element(By.ID, "screen-box")
        actions = ActionBuilder(self.browser, mouse=PointerInput(kind, kind))
        actions.pointer_action.move_to(box).pointer_down().pointer_up()
        actions.perform()

    # --- cases -----------------------------------------------------------------

    def test_famous_sets_match_the_native_screen_for_the_same_seed(self):
        for re_part, im_part in FAMOUS:
            with self.subTest(c=(re_part, im_part)):
                self.open(f"?{re_part}&{im_part}")
                self.wait_state("waiting")
                self.assertEqual(self.caption(), (float(re_part), float(im_part)))
                self.assert_canvas_shows(native(re_part, im_part)[1])
                self.assertFalse(self.js("return page.ended"), "the program waits for a key")

    def test_the_picture_keeps_its_shape_and_every_lit_pixel_at_any_size_of_the_page(self):
        screen = native("1", "0")[1]
        self.open("?1&0")
        self.wait_state("waiting")
        try:
            # (window, the canvas's pixels, how many device pixels each is shown at)
            for window, size, scale in [((1300, 900), (640, 480), 1),
                                        ((2400, 1400), (640, 480), 2),
                                        ((700, 500), None, 1)]:
                with self.subTest(window=window):
                    self.browser.set_window_size(*window)
                    room = self.js("""var box = document.getElementById('screen-box');
                                      return [box.clientWidth, box.clientHeight];""")
                    if size is None:  # below 640x480: the largest 4:3 picture that fits
                        size = (room[0], room[0] * 3 // 4)
                        if size[1] > room[1]:
                            size = (room[1] * 4 // 3, room[1])
                    self.wait_for(f"""var c = document.getElementById('screen');
                                      return c.width === {size[0]} && c.height === {size[1]};""",
                                  f"the canvas at {size}")
                    self.assertEqual(self.js("""var c = document.getElementById('screen');
                                                return [c.clientWidth, c.clientHeight];"""),
                                     [size[0] * scale, size[1] * scale])
                    self.assert_canvas_shows(screen, size)
                    self.assertEqual(self.js("return page.state"), "waiting")
        finally:
            self.browser.set_window_size(1300, 900)

    def test_a_drawing_that_hands_back_the_event_loop_midway_is_the_same_picture(self):
        # Slowed down fiftyfold once the page is there, the drawing outlasts
        # several frames, so the tracer's recursion is unwound to the browser and
        # rewound again midway.
        self.load_with_the_module_held("?0.7454&0.113")
        self.browser.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 50})
        try:
            self.release_the_module()
            self.wait_state("waiting")
        finally:
            self.browser.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
        self.assertGreaterEqual(self.js("return page.framesShown"), 3, "frames while drawing")
        self.assert_canvas_shows(native("0.7454", "0.113")[1])

    def test_without_a_key_first_the_page_says_once_that_no_tone_played(self):
        self.load_with_the_module_held("?1&0")
        note = self.browser.find_element(By.ID, "note")
        self.assertFalse(note.is_displayed(), "no tone was due yet")
        self.release_the_module()
        self.wait_state("waiting")
        self.assertTrue(note.is_displayed())
        self.assertIn("tone was not played", note.text)
        self.assertIsNone(self.js("return page.tones || null"))
        # An aside, no louder than the page's own lines around it.
        colour = self.js("""var rgb = getComputedStyle(arguments[0]).color;
                            return rgb.match(/\\d+/g).slice(0, 3).map(Number);""", note)
        status = self.js("""var rgb = getComputedStyle(document.getElementById('status')).color;
                            return rgb.match(/\\d+/g).slice(0, 3).map(Number);""")
        self.assertEqual(len(set(colour)), 1, f"the note is grey, not {colour}")
        self.assertLess(colour[0], status[0], "the note is quieter than the status")
        self.press(" ")
        self.wait_state("ended")
        self.assertFalse(note.is_displayed(), "after the end the note no longer applies")

    def test_a_key_typed_during_drawing_stops_it_sounds_the_tone_and_ends_the_program(self):
        # The module is held back, so the key arrives while the program is still
        # loading and waits for it as typed-ahead keys do; the tracer sees it at
        # its first call.
        self.load_with_the_module_held("?0.7454&0.113")
        self.press("x")
        self.release_the_module()
        self.wait_state("ended")
        self.assertEqual(self.js("return page.exitStatus"), 0)
        # The call that saw the key still lit its own pixel, the centre; no other.
        screen = ["0" * 640 for _ in range(200)]
        screen[99] = "0" * 319 + "1" + "0" * 320
        self.assert_canvas_shows(screen)
        self.assertEqual(self.js("return page.tones"), [{"freq": 2000, "ms": 20}])
        self.assertFalse(self.browser.find_element(By.ID, "note").is_displayed())

    def test_after_the_drawing_a_key_or_a_tap_ends_the_program(self):
        for key in ["x", Keys.ARROW_LEFT, Keys.ENTER, interaction.POINTER_MOUSE,
                    interaction.POINTER_TOUCH]:
            with self.subTest(key=repr(key)):
                self.open("?-0.25&0")
                self.wait_state("waiting")
                time.sleep(0.2)
                self.assertEqual(self.js("return page.state"), "waiting", "it waits for the key")
                if key in (interaction.POINTER_MOUSE, interaction.POINTER_TOUCH):
                    self.tap_screen(key)
                else:
                    self.press(key)
                self.wait_state("ended")
                self.assertEqual(self.js("return page.exitStatus"), 0)
                again = self.browser.find_element(By.ID, "again")
                self.assertTrue(again.is_displayed(), "the page offers to run again")
                same = self.browser.find_element(By.ID, "same").get_attribute("href")
                self.assertEqual(urllib.parse.urlsplit(same).query, "-0.25&0")

    def test_an_unreadable_argument_shows_its_position_and_ends_the_program(self):
        # A NUL cannot pass in a C string; it is a character no number has.
        cases = [("?abc&0.5", "1"), ("?0.3&1x", "2"), ("?1.&2", "3"), ("?0&.5", "1"),
                 ("?1e&0", "3"), ("?-&0", "2"), ("?&1", "1"), ("?%20%201x&0", "4"),
                 ("?1%00abc&0", "2"), ("?0.5&-0.25%00", "6"), ("?%00&0", "1")]
        for query, position in cases:
            with self.subTest(query=query):
                self.open(query)
                self.wait_state("ended")
                self.assert_position_shown(position)
                self.assertEqual(self.js("return page.exitStatus"), 0)
                self.assertEqual(self.browser.title, "cgajulia", "no c was drawn")
                _, _, rows = self.canvas()
                self.assertNotIn("1", "".join(rows))

    def test_a_typed_c_that_cannot_be_read_says_where_reading_stopped(self):
        self.open("?1&0")
        self.wait_state("waiting")
        self.press(" ")
        self.wait_state("ended")
        field = self.browser.find_element(By.ID, "re")
        field.clear()
        field.send_keys(".5" + Keys.ENTER)
        self.wait_for("return location.search.startsWith('?.5&')", "the typed address")
        self.wait_state("ended")
        self.assert_position_shown("1")
        # What was typed is there to be put right.
        self.assertEqual(self.browser.find_element(By.ID, "re").get_attribute("value"), ".5")
        self.assertEqual(self.browser.find_element(By.ID, "im").get_attribute("value"), "0")

    def test_any_other_count_of_arguments_chooses_c_and_shows_it(self):
        chosen, screen = native()
        self.assertTrue(bounded(repr(chosen[0]), repr(chosen[1])))
        for query in ["", "?0.5", "?0.1&0.2&0.3", "?a&b&c&d"]:
            with self.subTest(query=query):
                self.open(query)
                self.wait_state("waiting")
                self.assertEqual(self.caption(), chosen)
                self.assert_canvas_shows(screen)

    def test_a_click_on_the_picker_draws_the_c_under_it(self):
        self.open("?1&0")
        # Points inside the locus and outside it, in the picker's pixels.
        for x, y in [(160, 125), (200, 60), (40, 200), (300, 20)]:
            with self.subTest(point=(x, y)):
                self.wait_for("return page.pickerReady", "the picker's locus")
                area = self.js("return page.picker")
                picker = self.browser.find_element(By.ID, "picker")
                size = picker.size
                # Selenium's offsets are from the element's centre, in CSS pixels.
                dx = (x + 0.5) * size["width"] / area["width"] - size["width"] / 2
                dy = (y + 0.5) * size["height"] / area["height"] - size["height"] / 2
                ActionChains(self.browser).move_to_element_with_offset(
                    picker, int(dx), int(dy)).click().perform()
                self.wait_for(f"return location.search !== '?1&0'", "the picked address")
                re_part, im_part = (float(part) for part in
                                    self.js("return location.search").lstrip("?").split("&"))
                self.assertLessEqual(abs(re_part - (area["reLeft"] + (x + 0.5) * area["step"])),
                                     1.5 * area["step"])
                self.assertLessEqual(abs(im_part - (area["imTop"] - (y + 0.5) * area["step"])),
                                     1.5 * area["step"])
                self.wait_state("waiting")
                self.assertEqual(self.caption(), (re_part, im_part))
                self.assert_canvas_shows(native(repr(re_part), repr(im_part))[1])
                # The picker showed the search's own verdict at the point picked.
                self.wait_for("return page.pickerReady", "the picker's locus")
                px = round((re_part - area["reLeft"]) / area["step"] - 0.5)
                py = round((area["imTop"] - im_part) / area["step"] - 0.5)
                lit = self.js("return page.pickerBounded(arguments[0], arguments[1])", px, py)
                self.assertEqual(lit, bounded(repr(re_part), repr(im_part)))
                # And the page says so.
                note = self.browser.find_element(By.ID, "picker-test").text
                self.assertIn("the program's own search for c would accept", note)
                self.open("?1&0")

    def test_every_way_to_run_again_runs_the_program_again(self):
        # Each way from the end of a run with a fixed seed: how it is taken, and
        # whether the new run keeps the seed and draws the same c.
        def click(id_):
            return lambda: self.browser.find_element(By.ID, id_).click()

        def keyboard(id_):
            return lambda: self.browser.find_element(By.ID, id_).send_keys(Keys.ENTER)

        def typed():
            self.browser.find_element(By.ID, "im").send_keys(Keys.ENTER)

        ways = [("the same c, clicked", click("same"), True),
                ("the same c, by the keyboard", keyboard("same"), True),
                ("the same c typed", typed, True),
                ("a new c", click("new"), False)]
        for name, take, same_c in ways:
            with self.subTest(way=name):
                self.open("?0.123&-0.745", seed=5)
                self.wait_state("waiting")
                self.press(" ")
                self.wait_state("ended")
                self.js("window.runBefore = true")
                take()
                self.wait_for("return !window.runBefore && typeof page === 'object' &&"
                              " page.state === 'waiting'", f"a new run from {name}")
                if same_c:
                    self.assertEqual(self.caption(), (0.123, -0.745))
                    self.assertEqual(self.js("return location.search + location.hash"),
                                     "?0.123&-0.745#seed=5", "the seed the user gave is kept")
                    self.assert_canvas_shows(native("0.123", "-0.745", seed=5)[1])
                else:
                    self.caption()
                    self.assertEqual(self.js("return location.search + location.hash"), "",
                                     "the program chooses, from a seed of its own")

    def test_the_picker_stays_in_place_and_takes_the_arrow_keys_after_the_end(self):
        for query in ["?0.123&-0.745", "", "?.5&0"]:
            with self.subTest(query=query):
                self.load_with_the_module_held(query)
                at_start = self.picker_box()
                self.release_the_module()
                if query != "?.5&0":
                    self.wait_state("waiting")
                    self.assertEqual(self.picker_box(), at_start, "while the program waits")
                    self.press(Keys.ENTER)
                self.wait_state("ended")
                self.assertEqual(self.picker_box(), at_start, "after the end")
                self.wait_for("return page.pickerReady", "the picker's locus")
                area = self.js("return page.picker")
                caption = self.browser.find_element(By.ID, "picker-c")
                self.press(Keys.ARROW_RIGHT)
                self.press(Keys.ARROW_UP)
                self.wait_for("return /Enter or a click/.test("
                              "document.getElementById('picker-c').textContent)",
                              "the picker's cursor shown")
                re_part, im_part = parse_c(caption.text.split(":")[0])
                if query == "?0.123&-0.745":
                    # From the c drawn, one step right and one up.
                    x = round((0.123 - area["reLeft"]) / area["step"] - 0.5) + 1
                    y = round((area["imTop"] + 0.745) / area["step"] - 0.5) - 1
                    self.assertAlmostEqual(re_part, area["reLeft"] + (x + 0.5) * area["step"])
                    self.assertAlmostEqual(im_part, area["imTop"] - (y + 0.5) * area["step"])
                self.press(Keys.ENTER)
                self.wait_for("return page.state === 'waiting' && location.search !== "
                              f"'{query}'", "the picked c drawn")
                self.assertEqual(self.caption(), (re_part, im_part))

    def test_without_the_built_page_the_test_says_so_and_is_skipped(self):
        import subprocess
        with tempfile.TemporaryDirectory() as empty:
            result = subprocess.run([sys.executable, os.path.abspath(__file__)],
                                    env=dict(os.environ, WEB_SITE=empty),
                                    capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, SKIPPED, result.stdout + result.stderr)
        self.assertIn("cmake --build --preset web", result.stdout + result.stderr)

    def test_after_the_end_the_typed_c_runs_with_the_keyboard_alone(self):
        self.open("?1&0")
        self.wait_state("waiting")
        self.press(" ")
        self.wait_state("ended")
        fields = self.browser.find_element(By.ID, "re")
        fields.clear()
        fields.send_keys("0.123")
        other = self.browser.find_element(By.ID, "im")
        other.clear()
        other.send_keys("-0.745" + Keys.ENTER)
        self.wait_state("waiting")
        self.assertEqual(self.caption(), (0.123, -0.745))
        self.assert_canvas_shows(native("0.123", "-0.745")[1])


if __name__ == "__main__":
    # Run by CTest: without the built page the cases cannot run, which is not
    # their failure; CTest shows the test as skipped, with the reason.
    missing = missing_from_site()
    if missing:
        print(f"web_page skipped: the web page is not built in {SITE} "
              f"({', '.join(missing)} missing). Build it with "
              "`cmake --preset web && cmake --build --preset web` (or `make web`); "
              "`make test` builds it first.", file=sys.stderr)
        sys.exit(SKIPPED)
    unittest.main()
