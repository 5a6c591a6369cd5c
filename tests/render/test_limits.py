"""The programs short of memory, and what the renderer links: the complete
mode and the locus map draw under an address-space limit too small for the
tracer's plane, the tracer then fails with a plain message, as does a picture
too large for the limit on whichever thread memory runs out, and the renderer
loads no display library."""

import os
import re
import subprocess
import tempfile
import unittest

from png_reader import read_png_file

RENDER = os.environ.get("CGAJULIA_RENDER", "../../build/debug/cgajulia-render")
CGAJULIA = os.environ.get("CGAJULIA", "../../build/debug/cgajulia")
# AddressSanitizer reserves terabytes of shadow memory, so no program built
# with it starts under such a limit.
SANITIZED = os.environ.get("CGAJULIA_SANITIZED") == "1"
LIMIT_KIB = 500000  # below the 512 MiB that the tracer's plane reserves


def limited(command):
    return subprocess.run(["bash", "-c", f'ulimit -v {LIMIT_KIB} && exec "$@"', "limited",
                           *command], capture_output=True, timeout=300,
                          env={k: v for k, v in os.environ.items()
                               if k not in ("DISPLAY", "WAYLAND_DISPLAY")},
                          stdin=subprocess.DEVNULL)


@unittest.skipIf(SANITIZED, "AddressSanitizer cannot start under an address-space limit")
class ShortOfMemory(unittest.TestCase):
    def test_pictures_without_the_tracer_draw_under_the_limit(self):
        with tempfile.TemporaryDirectory() as folder:
            for args, size in ((["1", "0", "-s", "1x1"], (1, 1)),
                               (["0.123", "-0.745", "-s", "320x240"], (320, 240)),
                               (["0.123", "-0.745", "-m", "complete"], (640, 480)),
                               (["--seed", "4", "-m", "complete", "-r"], (640, 200)),
                               (["-l", "-s", "120x90"], (120, 90))):
                with self.subTest(args=args):
                    path = os.path.join(folder, "out.png")
                    result = limited([RENDER, *args, "-q", "-o", path])
                    self.assertEqual(result.returncode, 0, result.stderr.decode())
                    png = read_png_file(path)
                    self.assertEqual((png.width, png.height), size)
                    self.assertTrue(any(png.lit()), "nothing drawn")

    def test_the_tracer_says_plainly_that_memory_ran_out(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "out.png")
            result = limited([RENDER, "1", "0", "-o", path])
            self.assertEqual(result.returncode, 1)
            self.assertRegex(result.stderr.decode(), r"^cgajulia-render: out of memory\n$")
            self.assertFalse(os.path.exists(path))

    def test_a_picture_too_large_for_the_limit_says_out_of_memory_and_leaves_nothing(self):
        # The memory a picture takes grows with its threads, so their number is
        # given; where it runs out, on the caller's thread or another, varies
        # with their timing, so each is drawn a few times.
        for args in (["-s", "16384x16384", "-a", "8"], ["-s", "14000x14000", "--mode", "potential"]):
            args += ["--threads", "15"]
            for attempt in range(3):
                with self.subTest(args=args, attempt=attempt), \
                        tempfile.TemporaryDirectory() as folder:
                    path = os.path.join(folder, "out.png")
                    result = limited([RENDER, "0.123", "-0.745", *args, "-q", "-o", path])
                    self.assertEqual((result.returncode, result.stderr.decode()),
                                     (1, "cgajulia-render: out of memory\n"))
                    self.assertEqual(os.listdir(folder), [])

    def test_cgajulia_names_itself_and_says_out_of_memory(self):
        result = limited([CGAJULIA, "1", "0"])
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr.decode(), r"^cgajulia: out of memory: ")


class Links(unittest.TestCase):
    def test_the_renderer_loads_no_display_or_audio_library(self):
        needed = subprocess.run(["readelf", "-d", RENDER], capture_output=True, text=True,
                                check=True).stdout
        libraries = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", needed)
        self.assertIn("libpng16.so.16", libraries)
        for library in libraries:
            self.assertNotRegex(library, r"SDL|libX|xcb|asound|pulse|wayland", library)


if __name__ == "__main__":
    unittest.main()
