"""cgajulia-render --tiles as a process: pyramids of PNG tiles in the Deep Zoom
and XYZ layouts, each level against the renderer's own picture at that
level's size, read back by an independent reader; parts of the work drawn
alone (--slice, --tile) and shared out by GNU parallel."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

from png_reader import read_png_file

RENDER = os.path.abspath(os.environ.get("CGAJULIA_RENDER", "../../build/debug/cgajulia-render"))
SANITIZED = os.environ.get("CGAJULIA_SANITIZED") == "1"
TILE = 256


def run(*args, **kw):
    result = subprocess.run([RENDER, *args], capture_output=True, timeout=900, **kw)
    return result


def levels(width, height, layout):
    """(width, height) of each level of the layout, from its level 0."""
    top = (max(width, height) - 1).bit_length()
    first = 0 if layout == "dzi" else min(top, 8)
    return [(-(-width // 2 ** (top - l)), -(-height // 2 ** (top - l)))
            for l in range(first, top + 1)]


def tile_path(folder, layout, level, x, y):
    if layout == "dzi":
        return os.path.join(folder, "pyramid_files", str(level), f"{x}_{y}.png")
    return os.path.join(folder, str(level), str(x), f"{y}.png")


def row_bytes(png, pixels):
    if png.channels == 3:
        return 3 * pixels
    return pixels if png.bit_depth == 8 else (pixels + 7) // 8


def tree(folder):
    """Every file under folder but temporaries, with its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            if not name.startswith(".cgajulia-"):
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    files[os.path.relpath(path, folder)] = f.read()
    return files


class Folder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def pyramid(self, name, *args):
        folder = os.path.join(self.dir, name)
        result = run(*args, "--tiles", folder, "-q")
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return folder


# c, the picture's arguments, the layout: the default view over the whole set
# (inverse iteration at every level), a view into a small part of it (scanned
# at the finer levels), a colour mode with supersampling (its line
# anti-aliased across the tiles' edges), a wide line, the locus.
PYRAMIDS = [
    ("0.123 -0.745", ["-s", "4096x4096"], "dzi"),
    ("0.123 -0.745", ["-s", "1500x1100", "--view", "-0.42,0.1,0.06"], "dzi"),
    ("-0.3 0.62", ["-s", "700x500", "--mode", "potential", "-a", "2"], "xyz"),
    ("0.9 0.2", ["-s", "600x520", "--weight", "5", "-c", "yellow,blue"], "dzi"),
    ("", ["-s", "900x600", "--locus", "-a", "3"], "xyz"),
]


class Pyramids(Folder):
    def test_each_level_is_the_renderers_picture_at_its_size(self):
        for c, args, layout in PYRAMIDS:
            with self.subTest(c=c, args=args, layout=layout):
                common = [*c.split(), *args[2:]]
                width, height = map(int, args[1].split("x"))
                folder = self.pyramid("p", *common, "-s", args[1], "--tile-layout", layout)
                sizes = levels(width, height, layout)
                for level, (w, h) in enumerate(sizes):
                    whole_path = os.path.join(self.dir, "whole.png")
                    result = run(*common, "-s", f"{w}x{h}", "-q", "-o", whole_path)
                    self.assertEqual(result.returncode, 0, result.stderr.decode())
                    whole = read_png_file(whole_path)
                    self.assert_tiles_make(folder, layout, level, whole)
                self.assertNotEqual(set(whole.lines), {bytes(len(whole.lines[0]))},
                                    "the largest level is blank")
                self.assert_index(folder, layout, width, height, len(sizes))
                shutil.rmtree(folder)

    def test_a_tile_drawn_alone_is_the_pyramids(self):
        # Alone, a tile is a window into its level's picture, placed as the
        # whole level's pixels are: every tile of the finest two levels.
        for c, args, layout in PYRAMIDS:
            with self.subTest(c=c, args=args, layout=layout):
                common = [*c.split(), *args, "--tile-layout", layout, "--seed", "5"]
                for name in ("whole", "alone"):
                    shutil.rmtree(os.path.join(self.dir, name), ignore_errors=True)
                whole = tree(self.pyramid("whole", *common))
                width, height = map(int, args[1].split("x"))
                sizes = levels(width, height, layout)
                alone = os.path.join(self.dir, "alone")
                for level in range(max(0, len(sizes) - 2), len(sizes)):
                    w, h = sizes[level]
                    for y in range(-(-h // TILE)):
                        for x in range(-(-w // TILE)):
                            self.pyramid("alone", *common, "--tile", f"{level}/{x}/{y}")
                drawn = tree(alone)
                self.assertGreater(len(drawn), 4)
                self.assertEqual(list(drawn), [name for name in drawn if name.endswith(".png")])
                for name, data in drawn.items():
                    self.assertEqual(data, whole[name], name)

    def assert_tiles_make(self, folder, layout, level, whole):
        columns, rows = -(-whole.width // TILE), -(-whole.height // TILE)
        padded = layout == "xyz"
        assembled = [b""] * whole.height
        for y in range(rows):
            for x in range(columns):
                tile = read_png_file(tile_path(folder, layout, level, x, y))
                held = (min(TILE, whole.width - x * TILE), min(TILE, whole.height - y * TILE))
                self.assertEqual((tile.width, tile.height), (TILE, TILE) if padded else held)
                self.assertEqual((tile.bit_depth, tile.colour_type, tile.palette),
                                 (whole.bit_depth, whole.colour_type, whole.palette))
                for j, line in enumerate(tile.lines[:held[1]]):
                    assembled[y * TILE + j] += line[:row_bytes(tile, held[0])]
                if padded:
                    self.assert_padding_is_background(tile, held)
        differing = [j for j, (a, b) in enumerate(zip(assembled, whole.lines)) if a != b]
        self.assertEqual(differing, [], f"level {level}: the tiles differ from the "
                         f"{whole.width}x{whole.height} picture in these rows")
        # No tile beyond the level's.
        if layout == "dzi":
            self.assertEqual(len(os.listdir(os.path.join(folder, "pyramid_files", str(level)))),
                             columns * rows)

    def assert_padding_is_background(self, tile, held):
        for j, row in enumerate(tile.rows):
            beyond = row[held[0]:] if j < held[1] else row
            background = (0, 0, 0) if tile.channels == 3 else 0
            self.assertTrue(all(value == background for value in beyond),
                            f"row {j} beyond the picture is not the background")

    def assert_index(self, folder, layout, width, height, count):
        if layout == "dzi":
            image = ElementTree.parse(os.path.join(folder, "pyramid.dzi")).getroot()
            ns = "{http://schemas.microsoft.com/deepzoom/2008}"
            self.assertEqual((image.get("TileSize"), image.get("Overlap"), image.get("Format")),
                             ("256", "0", "png"))
            size = image.find(ns + "Size")
            self.assertEqual((int(size.get("Width")), int(size.get("Height"))), (width, height))
            self.assertEqual(sorted(os.listdir(os.path.join(folder, "pyramid_files"))),
                             sorted(str(l) for l in range(count)))
        else:
            with open(os.path.join(folder, "pyramid.json")) as f:
                self.assertEqual(json.load(f), {"layout": "xyz", "width": width, "height": height,
                                                "tileSize": TILE, "maxZoom": count - 1})


class Parts(Folder):
    def test_the_same_bytes_on_any_number_of_threads(self):
        args = ["0.123", "-0.745", "-s", "1300x900", "--view", "-0.4,0.1,0.5", "--mode", "distance"]
        one = tree(self.pyramid("one", *args, "--threads", "1"))
        self.assertEqual(tree(self.pyramid("many", *args, "--threads", "7")), one)

    def test_a_tile_of_a_terapixel_picture_is_drawn_in_little_memory(self):
        # The level-20 tile under a lit pixel of level 12 holds the set: each
        # of level 12's pixels is a tile there.
        args = ["0.123", "-0.745", "-s", "1048576x1048576"]
        small = os.path.join(self.dir, "small.png")
        result = run("0.123", "-0.745", "-s", "4096x4096", "-q", "-o", small)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        rows = read_png_file(small).lit()
        y = next(j for j, row in enumerate(rows) if row)
        x = (rows[y] & -rows[y]).bit_length() - 1
        folder = os.path.join(self.dir, "tera")
        child = subprocess.Popen([RENDER, *args, "-q", "--tiles", folder, "--tile", f"20/{x}/{y}"],
                                 stderr=subprocess.PIPE)
        _, status, usage = os.wait4(child.pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, child.stderr.read().decode())
        self.assertEqual(tree(folder).keys(), {f"pyramid_files/20/{x}_{y}.png"})
        tile = read_png_file(os.path.join(folder, f"pyramid_files/20/{x}_{y}.png"))
        self.assertTrue(any(tile.lit()), "the tile holds none of the set")
        if not SANITIZED:
            self.assertLess(usage.ru_maxrss * 1024, 256 * 2 ** 20)

    def test_a_pyramid_or_a_part_of_it_leaves_nothing_beside_its_tiles(self):
        # No temporary in the folder it runs in, nor among the tiles.
        for part in ([], ["--slice", "1/2"], ["--tile", "1/0/0"]):
            with self.subTest(part=part), tempfile.TemporaryDirectory() as here:
                result = run("0.123", "-0.745", "-s", "300x300", *part, "--tiles", "p", "-q",
                             cwd=here)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                self.assertEqual(os.listdir(here), ["p"])
                left = [name for _, _, names in os.walk(here) for name in names
                        if name.startswith(".cgajulia-")]
                self.assertEqual(left, [])

    def test_a_tile_or_file_there_is_kept(self):
        args = ["0.123", "-0.745", "-s", "600x600", "--tile-layout", "xyz"]
        folder = self.pyramid("p", *args)
        kept = os.path.join(folder, "2", "1", "0.png")
        with open(kept, "wb") as f:
            f.write(b"kept")
        os.remove(os.path.join(folder, "2", "0", "0.png"))
        self.pyramid("p", *args)
        with open(kept, "rb") as f:
            self.assertEqual(f.read(), b"kept")
        self.assertTrue(os.path.exists(os.path.join(folder, "2", "0", "0.png")))

    def test_what_cannot_be_drawn_as_tiles_is_refused(self):
        folder = os.path.join(self.dir, "t")
        for args, message in [
            (["--tiles", folder, "-o", "x.png"], "--tiles writes a folder of tiles; it takes no -o"),
            (["--slice", "1/2", "-o", "x.png"], "give --tiles too"),
            (["--tiles", folder, "--raw"], "it takes no --raw"),
            (["--tiles", folder, "-m", "tracer"], "--method tracer"),
            (["--tiles", folder, "--mode", "depth"], "--mode depth"),
            (["--tiles", folder, "--slice", "1/2"], "give c (RE IM) or --seed"),
            (["--tiles", folder, "--slice", "3/2", "1", "0"], "'3/2': give K/N"),
            (["--tiles", folder, "--slice", "0/2", "1", "0"], "'0/2': give K/N"),
            (["--tiles", folder, "--tile", "1/2", "1", "0"], "'1/2': give Z/X/Y"),
            (["--tiles", folder, "--tile", "11/0/0", "1", "0"], "levels are 0 to 10"),
            (["--tiles", folder, "--tile", "9/2/0", "1", "0"], "level 9 has 2 x 1 tiles"),
            (["--tiles", folder, "--tile", "0/0/0", "--slice", "1/1", "1", "0"], "not both"),
            (["--tiles", folder, "--tile-layout", "tms"], "give dzi or xyz"),
            (["--tiles", folder, "-s", "4194305x10"], "each from 1 to 4194304 with --tiles"),
            (["-s", "16385x10", "-o", "x.png"], "each from 1 to 16384 ("),
        ]:
            with self.subTest(args=args):
                result = run("-s", "640x480", *args, cwd=self.dir)
                self.assertEqual(result.returncode, 2, result.stderr.decode())
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(os.listdir(self.dir), [])
        result = run("--tiles", folder, "20000", "0")
        self.assertEqual(result.returncode, 2)
        self.assertIn("farther than", result.stderr.decode())
        self.assertFalse(os.path.exists(folder))


class SharedOut(Folder):
    # Larger than a block at its two finest levels, so that those are cut up.
    ARGS = ["0.123", "-0.745", "-s", "9000x5000", "--seed", "3"]

    def test_gnu_parallels_slices_make_the_one_process_pyramid(self):
        one = tree(self.pyramid("one", *self.ARGS))
        # Each slice alone writes only its own tiles, the first the index too.
        alone = os.path.join(self.dir, "alone")
        self.parallel(*self.ARGS, "--tiles", os.path.join(alone, "{}"), "--slice", "{}/8")
        parts = [tree(os.path.join(alone, str(k))) for k in range(1, 9)]
        self.assertIn("pyramid.dzi", parts[0])
        self.assertTrue(all(part for part in parts))
        union = {}
        for part in parts:
            self.assertEqual(len(union.keys() & part.keys()), 0, "two slices wrote the same tiles")
            union.update(part)
        self.assertEqual(union, one)
        # The recipe: the slices at once into one folder.
        shared = os.path.join(self.dir, "shared")
        self.parallel(*self.ARGS, "--tiles", shared, "--slice", "{}/8")
        self.assertEqual(tree(shared), one)
        self.assertEqual(sorted(os.listdir(shared)), ["pyramid.dzi", "pyramid_files"])

    def parallel(self, *args):
        result = subprocess.run(["parallel", "--halt", "now,fail=1", "-j", "4", RENDER, *args,
                                 "--threads", "2", "-q", ":::", *map(str, range(1, 9))],
                                capture_output=True, timeout=900)
        self.assertEqual(result.returncode, 0, result.stderr.decode())


MPIRUN = os.environ.get("MPIRUN")  # set where the renderer is built with MPI


def mpirun(ranks, *args):
    root = ["--allow-run-as-root"] if os.geteuid() == 0 else []
    return [MPIRUN, "--oversubscribe", *root, "-np", str(ranks), RENDER, *args, "-q"]


def rank_processes(launcher):
    """{rank: pid} of the renderers that launcher started."""
    ranks = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)
        except (OSError, ValueError):
            continue
        if parent == launcher and b"OMPI_COMM_WORLD_RANK" in environ:
            ranks[int(environ[b"OMPI_COMM_WORLD_RANK"])] = int(entry)
    return ranks


@unittest.skipUnless(MPIRUN, "the renderer is built without MPI")
class ByMpi(Folder):
    ARGS = ["0.123", "-0.745", "-s", "16384x16384"]

    @classmethod
    def setUpClass(cls):
        cls.reference = tempfile.TemporaryDirectory()
        result = run(*cls.ARGS, "--tiles", cls.reference.name, "-q")
        assert result.returncode == 0, result.stderr.decode()
        cls.one = tree(cls.reference.name)

    @classmethod
    def tearDownClass(cls):
        cls.reference.cleanup()

    def test_four_ranks_make_the_one_process_pyramid(self):
        folder = os.path.join(self.dir, "p")
        result = subprocess.run(mpirun(4, *self.ARGS, "--tiles", folder), capture_output=True,
                                timeout=900)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(tree(folder), self.one)

    def test_the_ranks_are_told_to_draw_one_set(self):
        # Each rank would choose its own c from its own clock.
        folder = os.path.join(self.dir, "p")
        result = subprocess.run(mpirun(2, "-s", "300x200", "--tiles", folder), capture_output=True,
                                timeout=900)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("give c (RE IM) or --seed", result.stderr.decode())
        self.assertFalse(os.path.exists(folder))

    def test_a_rank_killed_ends_the_job_and_the_run_again_finishes_it(self):
        folder = os.path.join(self.dir, "p")
        command = mpirun(4, *self.ARGS, "--tiles", folder)
        told = tempfile.TemporaryFile()
        job = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=told)

        def said():
            told.seek(0)
            return told.read().decode(errors="replace")

        try:
            # Once the ranks are at the finer levels, all are stopped, one of
            # the workers killed, and the rest let go.
            deadline = time.monotonic() + 600
            while not os.path.isdir(os.path.join(folder, "pyramid_files", "12")):
                if job.poll() is not None:
                    self.fail(f"the job ended ({job.returncode}) before it was under way: {said()}")
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.01)
            ranks = rank_processes(job.pid)
            self.assertEqual(sorted(ranks), [0, 1, 2, 3])
            for pid in ranks.values():
                os.kill(pid, signal.SIGSTOP)
            self.assertFalse(os.path.exists(os.path.join(folder, "pyramid.dzi")),
                             "the job was done before a rank could be killed")
            os.kill(ranks[2], signal.SIGKILL)
            for rank, pid in ranks.items():
                if rank != 2:
                    os.kill(pid, signal.SIGCONT)
            job.wait(timeout=600)
        finally:
            if job.poll() is None:
                job.kill()
                job.wait()
            told.close()
        self.assertNotEqual(job.returncode, 0)
        left = tree(folder)
        self.assertLess(len(left), len(self.one))
        self.assertTrue(all(self.one[name] == data for name, data in left.items()))
        kept = {name: os.stat(os.path.join(folder, name)).st_ino for name in left}
        result = subprocess.run(command, capture_output=True, timeout=900)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(tree(folder), self.one)
        # What the first run wrote was kept, not drawn again.
        self.assertEqual({name: os.stat(os.path.join(folder, name)).st_ino for name in left}, kept)
