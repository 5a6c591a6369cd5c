"""Every command that README.md shows, run as its reader would run it.

The commands are read from the README itself: each line of a fenced block
marked `sh` is one, run through the shell in one scratch folder in the
README's order (a later command may open a file an earlier one wrote), with
the built programs first on PATH. A renderer's command must exit 0 and every
PNG it writes must decode; an explorer's or the program's opens (a window
under a private X server, or a pseudo-terminal) and is ended with a key, as a
user ends it, and must then exit 0. The make targets run dry (the real ones
install packages, and make test would run this test again); the page's
addresses, the `http://` lines of a block marked `text`, are opened in a
browser by test_readme_page.py. A line of no known kind fails, and so does a
fenced block with no mark. The table of famous c is checked as well: its two
conventions draw the same pixels.
"""

import os
import pty
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "render"))
from xserver import XServer  # noqa: E402
from png_reader import read_png_file  # noqa: E402

README = os.environ.get("README", os.path.join(SOURCE, "README.md"))
BUILD = os.environ.get("BUILD_DIR", os.path.join(SOURCE, "build", "debug"))
PROGRAMS = {"cgajulia": os.environ.get("CGAJULIA", os.path.join(BUILD, "cgajulia")),
            "cgajulia-render": os.environ.get("CGAJULIA_RENDER",
                                              os.path.join(BUILD, "cgajulia-render")),
            "cgajulia-explore": os.environ.get("CGAJULIA_EXPLORE", "")}
DEADLINE_S = 120
ENTER = b"\x1b[?1049h"
LEAVE = b"\x1b[?1049l"


def dry_make(args):
    """make -n ARGS in the source folder, apart from any make that runs this test."""
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    return subprocess.run(["make", "-n", *args], cwd=SOURCE, env=env, capture_output=True,
                          text=True, timeout=120)


def wait_until(predicate, what, deadline_s=DEADLINE_S, interval_s=0.1):
    """Polls predicate until it holds; fails saying what never happened. The
    deadlines are generous: a loaded machine, or a sanitized build, is slow."""
    deadline = time.monotonic() + deadline_s
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} within {deadline_s} s")
        time.sleep(interval_s)


def fenced_blocks(text):
    """The README's fenced blocks as (mark, lines), in order."""
    return [(m.group(1), m.group(2).splitlines())
            for m in re.finditer(r"^```([^\n]*)\n(.*?)^```[ \t]*$", text, re.M | re.S)]


def shown_commands(text):
    """The command lines of the blocks marked sh, comments and blank lines left out."""
    return [line.strip() for mark, lines in fenced_blocks(text) if mark == "sh"
            for line in lines if line.strip() and not line.strip().startswith("#")]


def page_addresses(text):
    return [line.strip() for mark, lines in fenced_blocks(text) if mark == "text"
            for line in lines if line.strip().startswith("http://")]


def inline_make_commands(text):
    """The make commands written inline, as in the table of the two commands."""
    return re.findall(r"`(make [^`]+)`", text)


def famous_rows(text):
    """The famous c table's rows as (name, program's c, textbook's c)."""
    section = text.split("## Famous c", 1)[1].split("\n## ", 1)[0]
    rows = []
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) == 3 and all(c.startswith("`") for c in cells[1:]):
            rows.append((cells[0], cells[1].strip("`").split(), cells[2].strip("`").split()))
    return rows


def heading_anchors(text):
    """The anchors that a Markdown viewer gives the headings, as GitHub makes them."""
    return {re.sub(r"[^\w\- ]", "", m.group(1).strip().lower()).replace(" ", "-")
            for m in re.finditer(r"^#+ (.*)$", text, re.M)}


def classify(line):
    """What kind of command a README line is, or None for one this test cannot run."""
    words = shlex.split(line, comments=True)
    if not words or any(w in ("|", "&&", ";", ">", "<") for w in words):
        return None
    if words[:5] == ["env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"] and words[5:6] == ["cgajulia"]:
        return "program-terminal"
    if words[0] == "cgajulia":
        return "program-window"
    if words[0] == "cgajulia-render":
        return "render"
    if words[0] == "cgajulia-explore":
        return "explore-terminal" if "--terminal" in words else "explore-window"
    if words[0] == "make" and len(words) >= 2:
        return "make"
    if words[:2] == ["cmake", "--install"] and "--prefix" in words:
        return "install"
    return None


def files_in(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            found[path] = os.stat(path).st_mtime_ns
    return found


class ReadmeText(unittest.TestCase):
    def setUp(self):
        with open(README, encoding="utf-8") as f:
            self.text = f.read()

    def test_every_fenced_block_is_marked_and_every_command_is_of_a_known_kind(self):
        for mark, lines in fenced_blocks(self.text):
            self.assertIn(mark, ("sh", "text"), f"a fenced block marked {mark!r}: {lines[:1]}")
        commands = shown_commands(self.text)
        self.assertGreater(len(commands), 20)
        for line in commands:
            with self.subTest(line=line):
                self.assertIsNotNone(classify(line), "a command this test cannot run")

    def test_every_link_of_the_readme_and_the_documents_leads_somewhere(self):
        documents = [README] + sorted(
            os.path.join(SOURCE, "docs", name) for name in os.listdir(os.path.join(SOURCE, "docs"))
            if name.endswith(".md"))
        for document in documents:
            with open(document, encoding="utf-8") as f:
                text = f.read()
            for target in re.findall(r"\]\(([^)\s]+)\)", text):
                if re.match(r"[a-z]+:", target):
                    continue
                with self.subTest(document=os.path.basename(document), link=target):
                    path, _, anchor = target.partition("#")
                    path = os.path.normpath(os.path.join(os.path.dirname(document), path)) \
                        if path else document
                    self.assertTrue(os.path.exists(path), "no such file")
                    if anchor:
                        with open(path, encoding="utf-8") as f:
                            self.assertIn(anchor, heading_anchors(f.read()), "no such heading")

    def test_the_command_ci_runs_is_the_readmes(self):
        with open(os.path.join(SOURCE, ".ci", "run")) as f:
            ci = [line.strip() for line in f if line.strip() and not line.startswith(("#", "set ", "cd "))]
        self.assertEqual(ci, ["make test"])
        self.assertIn("| install what is missing, build, and run every test | `make test` |",
                      self.text)
        self.assertIn("| install what is missing, build, and run the program | `make run` "
                      "(or `make run ARGS=\"0.25 0.5\"`) |", self.text)

    def test_the_make_commands_name_targets_that_make_can_run(self):
        # Run dry: the real ones install packages as root, and make test would
        # run this test again.
        for line in inline_make_commands(self.text) + [
                c for c in shown_commands(self.text) if classify(c) == "make"]:
            with self.subTest(line=line):
                result = dry_make(shlex.split(line, comments=True)[1:])
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_the_famous_c_draw_the_same_set_in_both_conventions(self):
        rows = famous_rows(self.text)
        self.assertGreaterEqual(len(rows), 5)
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        for name, program, textbook in rows:
            with self.subTest(name=name):
                self.assertEqual([-float(v) for v in program], [float(v) for v in textbook])
                pictures = []
                for convention, c in (([], program), (["--textbook"], textbook)):
                    path = os.path.join(folder, f"{len(pictures)}.png")
                    subprocess.run([PROGRAMS["cgajulia-render"], "-q", *convention, *c,
                                    "-s", "160x120", "-o", path], check=True, timeout=300)
                    pictures.append(read_png_file(path))
                self.assertEqual(pictures[0].rows, pictures[1].rows)
                self.assertTrue(any(pictures[0].lit()), "nothing drawn")


class ReadmeCommands(unittest.TestCase):
    """Runs them all, in order, in one folder: a later command may use what an
    earlier one wrote, as it would for a reader trying them one by one."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="cgajulia-readme-")
        self.addCleanup(shutil.rmtree, self.folder)
        self.work = os.path.join(self.folder, "work")
        os.mkdir(self.work)
        bin_dir = os.path.join(self.folder, "bin")
        os.mkdir(bin_dir)
        for name, path in PROGRAMS.items():
            if path:
                os.symlink(os.path.abspath(path), os.path.join(bin_dir, name))
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY") and not k.startswith("XDG_")}
        self.env.update(PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""), HOME=self.work,
                        SDL_AUDIODRIVER="dummy")

    def test_every_shown_command_runs_and_ends_as_a_user_ends_it(self):
        with open(README, encoding="utf-8") as f:
            commands = shown_commands(f.read())
        runs = {"render": self.render, "program-window": self.program_window,
                "program-terminal": self.in_terminal, "explore-window": self.explore_window,
                "explore-terminal": self.in_terminal, "make": self.make,
                "install": self.install}
        for line in commands:
            with self.subTest(line=line):
                kind = classify(line)
                self.assertIsNotNone(kind, "a command this test cannot run")
                if kind.startswith("explore") and not PROGRAMS["cgajulia-explore"]:
                    self.skipTest("cgajulia-explore is not built here")
                runs[kind](line)

    def render(self, line):
        before = files_in(self.work)
        result = subprocess.run(["bash", "-c", line], cwd=self.work, env=self.env,
                                capture_output=True, text=True, timeout=600)
        self.assertEqual(result.returncode, 0, result.stderr)
        written = [p for p, t in files_in(self.work).items() if before.get(p) != t]
        pngs = [p for p in written if p.endswith(".png")]
        self.assertTrue(pngs, f"no PNG written; standard error: {result.stderr}")
        words = shlex.split(line, comments=True)
        if "-o" in words:
            self.assertIn(os.path.join(self.work, words[words.index("-o") + 1]), written)
        for path in pngs:
            picture = read_png_file(path)
            self.assertGreater(picture.width * picture.height, 0, path)

    def window(self, line, title, key):
        x = XServer("1280x1024x24")
        self.addCleanup(x.close)
        env = dict(self.env, DISPLAY=x.display)
        process = subprocess.Popen(["bash", "-c", line], cwd=self.work, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            window = x.find_window(title, process, timeout_s=DEADLINE_S)
            x.press(window, key)
            _, err = process.communicate(timeout=DEADLINE_S)
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, err)

    def program_window(self, line):
        self.window(line, "cgajulia: c = ", "space")

    def explore_window(self, line):
        self.window(line, "cgajulia-explore", "q")

    def in_terminal(self, line):
        """The command on a pseudo-terminal, with an X server at hand as on a
        desktop: the program must go to the terminal all the same. A key
        typed before the program reads keys may be lost, so it is typed again
        until the program ends."""
        x = XServer("1280x1024x24")
        self.addCleanup(x.close)
        env = dict(self.env, DISPLAY=x.display, TERM="xterm-256color", LANG="C.UTF-8")
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(self.work)
            for number in (signal.SIGPIPE, signal.SIGXFSZ, signal.SIGINT):
                signal.signal(number, signal.SIG_DFL)
            os.execvpe("bash", ["bash", "-c", line], env)
        output = bytearray()
        status = []

        def read():
            ready, _, _ = select.select([fd], [], [], 0.1)
            if ready:
                try:
                    output.extend(os.read(fd, 65536))
                except OSError:  # the program has ended and the pty closed
                    pass

        def ended():
            read()
            if not status:
                done, code = os.waitpid(pid, os.WNOHANG)
                if done:
                    status.append(code)
            return bool(status)

        try:
            wait_until(lambda: ended() or ENTER in output, "the program's screen shown")
            key = b"q" if "cgajulia-explore" in line else b" "
            deadline = time.monotonic() + DEADLINE_S
            while not ended():
                self.assertLess(time.monotonic(), deadline, "the program ended by a key")
                os.write(fd, key)
                next_key = time.monotonic() + 2
                while time.monotonic() < next_key and not ended():
                    pass
            while True:  # what is left of its output
                ready, _, _ = select.select([fd], [], [], 1)
                try:
                    chunk = os.read(fd, 65536) if ready else b""
                except OSError:
                    chunk = b""
                if not chunk:
                    break
                output.extend(chunk)
        finally:
            if not status:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            os.close(fd)
        self.assertEqual(os.waitstatus_to_exitcode(status[0]), 0, bytes(output[-500:]))
        self.assertIn(ENTER, output)
        self.assertIn(LEAVE, output[output.rindex(ENTER):], "the terminal given back")

    def make(self, line):
        words = shlex.split(line, comments=True)
        result = dry_make(words[1:])
        self.assertEqual(result.returncode, 0, result.stderr)

    def install(self, line):
        words = shlex.split(line, comments=True)
        # The README's build is the release one; this test installs its own build.
        words[2] = BUILD
        prefix = words[words.index("--prefix") + 1]
        if prefix.startswith("~/"):
            prefix = os.path.join(self.work, prefix[2:])
        words[words.index("--prefix") + 1] = prefix
        result = subprocess.run(words, env=self.env, capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in ("cgajulia", "cgajulia-render"):
            self.assertTrue(os.access(os.path.join(prefix, "bin", name), os.X_OK), name)


if __name__ == "__main__":
    unittest.main()
