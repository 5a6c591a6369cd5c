"""cgajulia-render's colour modes, gradients and line weight as a user meets
them: the program as a process, its files read back by an independent PNG
reader. Golden pictures live in tests/golden/colour; CGAJULIA_UPDATE_GOLDEN=1
writes them afresh, and a picture that differs is kept beside the golden one
(its name ending .actual.png) with the places where they differ printed."""

import os
import random
import statistics
import subprocess
import tempfile
import unittest

from png_reader import read_png

RENDER = os.environ.get("CGAJULIA_RENDER", "../../build/debug/cgajulia-render")
BOUNDED_PROBE = os.environ.get("BOUNDED_PROBE", "../../build/debug/tests/bounded_probe")
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden", "colour")
UPDATE = os.environ.get("CGAJULIA_UPDATE_GOLDEN") == "1"

BASILICA = ["1", "0"]
DENDRITE = ["0", "1"]
RABBIT = ["0.123", "-0.745"]
SMALL = ["-s", "96x72", "-a", "2", "-q"]

# name: the arguments that draw it. Each mode, each named gradient, a gradient
# of the user's own with an offset and a density, the weights, the locus map.
GOLDEN_CASES = {
    "plain-weight3": [*BASILICA, *SMALL, "--weight", "3", "-c", "yellow,blue"],
    "potential-viridis": [*BASILICA, *SMALL, "--mode", "potential"],
    "distance-magma": [*DENDRITE, *SMALL, "--mode", "distance", "--palette", "magma"],
    "inside-cga": [*RABBIT, *SMALL, "--mode", "inside", "--palette", "cga"],
    "depth-cga-fire": [*DENDRITE, *SMALL, "--mode", "depth", "--palette", "cga-fire",
                       "--weight", "2"],
    "potential-ice": [*RABBIT, *SMALL, "--mode", "potential", "--palette", "ice"],
    "distance-sunset": [*BASILICA, *SMALL, "--mode", "distance", "--palette", "sunset"],
    "potential-grey": [*DENDRITE, *SMALL, "--mode", "potential", "--palette", "grey"],
    "potential-own": [*BASILICA, *SMALL, "--mode", "potential", "--palette",
                      "#000010,#3050ff,#ffffff", "--palette-offset", "0.25",
                      "--palette-density", "3"],
    "locus-distance": ["--locus", *SMALL, "--mode", "distance", "--mark", *RABBIT],
    "locus-potential": ["--locus", *SMALL, "--mode", "potential", "--palette", "magma"],
}


def run(*args, **kw):
    return subprocess.run([RENDER, *args], capture_output=True, timeout=600, **kw)


def picture(*args):
    result = run(*args, "-o", "-")
    if result.returncode != 0:
        raise AssertionError(f"{args}: {result.stderr.decode()}")
    return result.stdout


def rgb(png):
    """Rows of (r, g, b), whatever kind of file it is."""
    if png.colour_type == 2:
        return png.rows
    if png.colour_type == 3:
        return [[png.palette[v] for v in row] for row in png.rows]
    top = (1 << png.bit_depth) - 1
    return [[(v * 255 // top,) * 3 for v in row] for row in png.rows]


class Golden(unittest.TestCase):
    def test_each_mode_and_gradient_draws_its_golden_picture(self):
        for name, args in GOLDEN_CASES.items():
            with self.subTest(name=name):
                data = picture(*args)
                path = os.path.join(GOLDEN, name + ".png")
                if UPDATE:
                    with open(path, "wb") as f:
                        f.write(data)
                with open(path, "rb") as f:
                    expected = rgb(read_png(f.read()))
                actual = rgb(read_png(data))
                differ = [(x, y, expected[y][x], actual[y][x])
                          for y in range(len(expected)) for x in range(len(expected[0]))
                          if expected[y][x] != actual[y][x]]
                if differ:
                    with open(os.path.join(GOLDEN, name + ".actual.png"), "wb") as f:
                        f.write(data)
                shown = ", ".join(f"({x},{y}) {a} for {e}" for x, y, e, a in differ[:6])
                self.assertEqual(len(differ), 0,
                                 f"{name}: {len(differ)} pixels differ from the golden "
                                 f"picture, as (x,y) drawn for wanted: {shown}; the picture is beside it as "
                                 f"{name}.actual.png")


class Colours(unittest.TestCase):
    def test_a_one_pixel_line_reaches_nearly_full_colour_when_supersampled(self):
        # Of the pixels the -a 1 picture lights, the median reaches 0.7 of the
        # set's colour at -a 4.
        for name, c in (("dendrite", DENDRITE), ("basilica", BASILICA)):
            with self.subTest(name=name):
                plain = read_png(picture(*c, "-s", "1280x960", "-q"))
                grey = read_png(picture(*c, "-s", "1280x960", "-a", "4", "-q"))
                self.assertEqual(grey.bit_depth, 8)
                levels = [grey.rows[y][x] for y, row in enumerate(plain.rows)
                          for x, v in enumerate(row) if v]
                self.assertGreater(len(levels), 1000)
                self.assertGreaterEqual(statistics.median(levels) / 255, 0.7)

    def test_a_heavier_weight_draws_a_wider_line(self):
        counts = []
        for weight in ("1", "2", "4"):
            png = read_png(picture(*DENDRITE, "-s", "320x240", "--weight", weight, "-q"))
            counts.append(sum(1 for row in png.rows for v in row if v > 127))
        self.assertLess(counts[0] * 1.5, counts[1], counts)
        self.assertLess(counts[1] * 1.5, counts[2], counts)

    def test_the_screen_pictures_stay_two_colour_unless_a_mode_is_asked_for(self):
        for args, kind in (([], (1, 0)), (["--raw"], (1, 0)), (["-c", "yellow,blue"], (1, 3)),
                           (["--mode", "potential"], (8, 2))):
            with self.subTest(args=args):
                png = read_png(picture(*BASILICA, "--seed", "4", "-q", *args))
                self.assertEqual((png.bit_depth, png.colour_type), kind)

    def test_the_inside_mode_gives_each_basin_of_the_cycle_its_shade(self):
        # Red to blue: the basins sit at (b + 1/2) / period along it, and the
        # shade scales red and blue alike, so their ratio names the basin.
        for name, c, period in (("basilica", BASILICA, 2), ("rabbit", RABBIT, 3),
                                ("disc", ["0", "0"], 1)):
            with self.subTest(name=name):
                rows = rgb(read_png(picture(*c, "-s", "200x150", "--mode", "inside", "-q",
                                            "--palette", "#ff0000,#0000ff", "-c", "white,black")))
                ratios = {}
                for row in rows:
                    for r, g, b in row:
                        if g == 0 and r + b > 60:
                            # Basin k's ratio lies mid-way between k / period and the next.
                            key = int(r / (r + b) * period)
                            ratios[key] = ratios.get(key, 0) + 1
                shades = [k for k, n in ratios.items() if n > 50]
                self.assertEqual(len(shades), period, ratios)

    def test_the_glow_falls_off_from_the_set(self):
        # Grey from black far off to white at the set, along the middle row of
        # the basilica from the left edge to the set.
        rows = rgb(read_png(picture(*BASILICA, "-s", "400x300", "--view", "0,0,8", "--mode",
                                    "distance",
                                    "--palette", "grey", "-c", "red,black", "-q")))
        row = rows[150]
        first = next(x for x, p in enumerate(row) if p[0] > p[1] + 40)  # the red line
        levels = [p[1] for p in row[:first - 1]]
        self.assertGreater(first, 20)
        self.assertTrue(all(a <= b + 1 for a, b in zip(levels, levels[1:])), levels)
        self.assertGreater(levels[-1] - levels[0], 100, levels)

    def test_the_depth_mode_is_the_same_for_any_number_of_threads(self):
        # Large enough that a generation's points are shared among the threads.
        args = [*DENDRITE, "-s", "1000x750", "-a", "4", "--mode", "depth", "-q"]
        one = picture(*args, "--threads", "1")
        for threads in ("2", "3", "8"):
            with self.subTest(threads=threads):
                self.assertEqual(picture(*args, "--threads", threads), one)
        shades = {p for row in rgb(read_png(one)) for p in row}
        self.assertGreater(len(shades), 30, "the depths show in many shades")

    def test_the_coloured_locus_map_keeps_the_plain_maps_line_and_shows_the_mark(self):
        width, height = 170, 100
        step = max(3.4 / width, 2.4 / height)
        left, top = 0.5 - width * step / 2, height * step / 2
        plain = read_png(picture("--locus", "-s", f"{width}x{height}", "-q")).lit()
        for mode in ("distance", "potential"):
            with self.subTest(mode=mode):
                rows = rgb(read_png(picture("--locus", "-s", f"{width}x{height}", "--mode", mode,
                                            "-c", "white,black", "-q")))
                differ = [(x, y) for y in range(height) for x in range(width)
                          if (rows[y][x] == (255, 255, 255)) != bool(plain[y] >> x & 1)]
                self.assertEqual(differ, [], "the set's colour where the plain map is lit")
                # The line runs out along the filaments to their tips: the
                # Misiurewicz points -i and i and the needle's tip at 2.
                for c in (1j, -1j, 2):
                    x, y = int((c.real - left) // step), int((top - c.imag) // step)
                    self.assertIn((255, 255, 255),
                                  [rows[b][a] for b in range(y - 1, y + 2)
                                   for a in range(x - 1, x + 2)], f"the line by c = {c}")
        self.assertGreater(sum(bin(r).count("1") for r in plain), 1000)
        # The outside is not one flat colour: the glow and the filaments show.
        self.assertGreater(len({p for row in rows for p in row}), 40)
        # The mark: light red outlined in black, both on the locus and off it.
        for c, where in ((["0", "0"], "on the locus"), (["1.5", "0.8"], "off it")):
            with self.subTest(where=where):
                marked = rgb(read_png(picture("--locus", "-s", f"{width}x{height}", "--mode",
                                              "distance", "-c", "white,black", "-q", "--mark",
                                              *c)))
                cx = int((float(c[0]) - left) / step)
                cy = int((top - float(c[1])) / step)
                self.assertEqual(marked[cy][cx], (0xFF, 0x55, 0x55))
                self.assertEqual(marked[cy - 1][cx + 1], (0, 0, 0))

    def test_bad_modes_gradients_and_weights_say_what_is_wrong(self):
        for args, words in (
                (["--mode", "glow"], "--mode 'glow'"),
                (["--mode", ""], "--mode ''"),
                (["--mode", "potential", "--palette", "rainbow"], "--palette 'rainbow'"),
                (["--mode", "potential", "--palette", "#123456"], "--palette '#123456'"),
                (["--mode", "potential", "--palette", "#12345,#ffffff"], "--palette '#12345,"),
                (["--mode", "potential", "--palette", "#000000,,#ffffff"], "--palette"),
                (["--mode", "potential", "--palette", "#000000,#gggggg"], "--palette"),
                (["--mode", "potential", "--palette", ",".join(["red"] * 65)], "--palette"),
                (["--mode", "potential", "--palette-offset", "x"], "--palette-offset 'x'"),
                (["--mode", "potential", "--palette-offset", "1e7"], "--palette-offset"),
                (["--mode", "potential", "--palette-density", "0"], "--palette-density '0'"),
                (["--mode", "potential", "--palette-density", "-2"], "--palette-density"),
                (["--weight", "0"], "--weight '0'"), (["--weight", "9"], "--weight '9'"),
                (["--weight", "1.5"], "--weight '1.5'"), (["--weight", ""], "--weight"),
                (["--palette", "cga"], "--palette"), (["--raw", "--mode", "depth"], "--raw"),
                (["--raw", "--weight", "2"], "--raw"),
                (["-m", "tracer", "--mode", "potential"], "--method tracer"),
                (["--locus", "--mode", "inside"], "--locus"),
                (["--locus", "--weight", "2"], "--locus")):
            with self.subTest(args=args):
                with tempfile.TemporaryDirectory() as folder:
                    out = os.path.join(folder, "out.png")
                    result = run(*BASILICA, *args, "-o", out, text=True)
                    self.assertEqual(result.returncode, 2, result.stderr)
                    first = result.stderr.splitlines()[0]
                    self.assertIn(words, first)
                    self.assertTrue(first.startswith("cgajulia-render: "), first)
                    self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
