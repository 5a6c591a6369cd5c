"""Views narrower than the long double resolves, drawn by perturbation: the
complete mode's picture and the colour modes down to 1e-1000 and past, their
numbers carried digit for digit into the saved command, and one line with
status 2 past the deepest view."""

import decimal
import os
import random
import subprocess
import tempfile
import unittest

from png_reader import read_png_file

RENDER = os.environ.get("CGAJULIA_RENDER", "../../build/debug/cgajulia-render")

# c in the program's convention (z^2 - c), as typed.
PLACES = [("rabbit", "0.12256116687665361", "-0.74486176661974424"), ("basilica", "1", "0"),
          ("dendrite", "0", "-1"), ("dust", "0.75", "-0.15")]
WIDTHS = ["1e-100", "1.5e-300", "1e-1000", "1e-2500"]


def root(a, b, other):
    r = (a * a + b * b).sqrt()
    x = ((r + a) / 2).sqrt()
    y = ((r - a) / 2).sqrt()
    if b < 0:
        y = -y
    return (-x, -y) if other else (x, y)


def on_the_set(re, im, depth=12, seed=34):
    """A preimage of the repelling fixed point (1 + sqrt(1 + 4c)) / 2, in
    decimals of 2600 digits, as text."""
    with decimal.localcontext() as context:
        context.prec = 2600
        cr, ci = decimal.Decimal(re), decimal.Decimal(im)
        x, y = root(1 + 4 * cr, 4 * ci, False)
        x, y = (1 + x) / 2, y / 2
        branches = random.Random(seed)
        for _ in range(depth):
            x, y = root(x + cr, y + ci, branches.random() < 0.5)
        return format(+x, "f"), format(+y, "f")


def render(*args):
    """cgajulia-render run with args, its output kept."""
    return subprocess.run([RENDER, *args], capture_output=True, timeout=600,
                          stdin=subprocess.DEVNULL)


class DeepViews(unittest.TestCase):
    def test_deep_views_draw_the_set_and_keep_every_digit(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, re, im in PLACES:
                centre = on_the_set(re, im)
                for width in WIDTHS:
                    with self.subTest(place=name, width=width):
                        view = f"{centre[0]},{centre[1]},{width}"
                        path = os.path.join(folder, "deep.png")
                        result = render(re, im, "-s", "96x72", "--view", view, "-q", "-o", path)
                        self.assertEqual(result.returncode, 0, result.stderr.decode())
                        png = read_png_file(path)
                        self.assertEqual((png.width, png.height), (96, 72))
                        lit = sum(bin(row).count("1") for row in png.lit())
                        self.assertGreater(lit, 0, "a view centred on the set is blank")
                        self.assertLess(lit, 96 * 72 // 2)
                        command = png.texts["cgajulia-render command"]
                        self.assertIn(f" {re} {im} ", command)
                        self.assertIn(f"--view {view}", command)
                        # The command saved draws the same picture again.
                        again = os.path.join(folder, "again.png")
                        words = command.split()
                        result = render(*words[1:], "-q", "-o", again)
                        self.assertEqual(result.returncode, 0, result.stderr.decode())
                        self.assertEqual(read_png_file(again).lines, png.lines)

    def test_a_textbook_c_is_kept_as_typed_in_the_programs_sign(self):
        re, im = PLACES[0][1:]
        centre = on_the_set(re, im)
        view = f"{centre[0]},{centre[1]},1e-300"
        with tempfile.TemporaryDirectory() as folder:
            ours, theirs = os.path.join(folder, "book.png"), os.path.join(folder, "own.png")
            negated = [x[1:] if x[0] == "-" else "-" + x for x in (re, im)]
            book = render("--textbook", *negated, "-s", "48x36", "--view", view, "-q", "-o",
                          ours)
            own = render(re, im, "-s", "48x36", "--view", view, "-q", "-o", theirs)
            self.assertEqual((book.returncode, own.returncode), (0, 0), book.stderr.decode())
            book_png, own_png = read_png_file(ours), read_png_file(theirs)
            self.assertEqual(book_png.lines, own_png.lines)
            self.assertIn(f" {re} {im} ", book_png.texts["cgajulia-render command"])
            # And the line that tells c, every digit, as typed and in the program's sign.
            told = render("--textbook", *negated, "-s", "48x36", "--view", view, "-o", ours)
            self.assertEqual(told.returncode, 0, told.stderr.decode())
            self.assertIn(f"drew c = {' '.join(negated)} (textbook)", told.stderr.decode())
            self.assertIn(f"or cgajulia {re} {im}\n", told.stderr.decode())

    def test_every_colour_mode_draws_deep(self):
        re, im = PLACES[0][1:]
        centre = on_the_set(re, im)
        with tempfile.TemporaryDirectory() as folder:
            for mode in ("potential", "distance", "inside", "depth"):
                for width in ("1e-100", "1e-1000"):
                    with self.subTest(mode=mode, width=width):
                        path = os.path.join(folder, f"{mode}.png")
                        result = render(re, im, "-s", "64x48", "--mode", mode, "-a", "2",
                                        "--view", f"{centre[0][:1100]},{centre[1][:1100]},{width}",
                                        "-q", "-o", path)
                        self.assertEqual(result.returncode, 0, result.stderr.decode())
                        png = read_png_file(path)
                        self.assertEqual(png.channels, 3)
                        colours = {pixel for row in png.rows for pixel in row}
                        self.assertGreater(len(colours), 2 if mode == "depth" else 8,
                                           "a deep colour picture is all one colour")

    def test_past_the_deepest_view_one_line_and_status_2(self):
        for args in (["--view", "0.5,0.5,1e-3998"], ["--view", "0.5,0.5,1e-5000"],
                     ["--view", "0.5,0.5,1e-100", "--locus"],
                     ["--view", "0.5,0.5,1e-100", "--weight", "2"]):
            with self.subTest(args=args), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "out.png")
                result = render("1", "0", "-s", "200x150", *args, "-o", path)
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.decode().splitlines()
                self.assertRegex(lines[0], r"^cgajulia-render: --view: a width of 1e-\d+ at \d+ "
                                           r"samples across is finer than the arithmetic resolves "
                                           r"there; the narrowest is ")
                self.assertEqual(lines[1:], ["Try 'cgajulia-render --help' for more."])
                self.assertFalse(os.path.exists(path))


if __name__ == "__main__":
    unittest.main()
