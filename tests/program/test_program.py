"""cgajulia as a process: its arguments, output, exit status, window, keys and tone."""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xserver import XServer, count_lit  # noqa: E402

PROGRAM = os.environ.get("CGAJULIA", "../../build/debug/cgajulia")
BOUNDED_PROBE = os.environ.get("BOUNDED_PROBE", "../../build/debug/tests/bounded_probe")
CLOSE_WINDOW = os.environ.get("CLOSE_WINDOW", "../../build/debug/tests/close_window")
BELL_WATCH = os.environ.get("BELL_WATCH", "../../build/debug/tests/bell_watch")


def wait_until(predicate, deadline_s, what, interval_s=0.05):
    """Polls predicate until it holds; fails saying what never happened when
    deadline_s passes first. Generous deadlines: a loaded machine is slow."""
    deadline = time.monotonic() + deadline_s
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} within {deadline_s} s")
        time.sleep(interval_s)


def holds_open(pid, path):
    """Whether the process has the file open."""
    target = os.path.realpath(path)
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except FileNotFoundError:  # it has ended
        return False
    for fd in fds:
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}") == target:
                return True
        except OSError:  # closed meanwhile
            pass
    return False


def cpu_s(pid):
    """The processor time the process has used, all its threads together."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:  # a thread that has ended
            pass
    return total / 1e9


def lit_columns(width, pixels):
    """The columns of a screenshot that hold a white pixel."""
    return {i // 3 % width for i in range(0, len(pixels), 3) if pixels[i] > 128}


def read_line(stream, timeout_s):
    """The next line of a binary pipe, or None when none comes within the time."""
    line = b""
    deadline = time.monotonic() + timeout_s
    while not line.endswith(b"\n"):
        ready, _, _ = select.select([stream], [], [], max(deadline - time.monotonic(), 0))
        if not ready:
            return None
        byte = os.read(stream.fileno(), 1)
        if not byte:
            return None
        line += byte
    return line.decode().strip()


def run_offscreen(*args):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    return subprocess.run([PROGRAM, *args], env=env, capture_output=True, text=True, timeout=30)


class UnreadableArguments(unittest.TestCase):
    def test_prints_the_position_and_exits_0(self):
        cases = [(("abc", "1"), "1"), (("0.3", "1x"), "2"), (("1.", "0"), "3"),
                 (("0", ".5"), "1"), (("1e", "0"), "3"), (("-", "0"), "2"),
                 (("", "1"), "1"), (("0" * 40000 + "x", "1"), "40001")]
        for args, position in cases:
            with self.subTest(args=[a[:20] for a in args]):
                result = run_offscreen(*args)
                self.assertEqual(result.stdout, position + "\n")
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, "")


class Arguments(unittest.TestCase):
    def test_any_bytes_give_a_position_or_a_drawing_never_a_crash(self):
        # The kernel passes at most 128 KiB in one argument.
        cases = [("\udcff\udcfe", "1"), ("1\udc80", "2"), ("  1  ", "4"), ("1" * 131071, "1"),
                 ("0" * 131070 + "x", "131071"), ("\t1", "1")]
        for text, position in cases:
            with self.subTest(text=text[:10]):
                result = run_offscreen(text, "1")
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (0, position + "\n", ""))

    def test_output_that_cannot_be_written_is_reported_and_the_status_stays_0(self):
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        closed = subprocess.run(f"exec {PROGRAM} abc 1 >&-", shell=True, env=env,
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(closed.returncode, 0)
        self.assertIn("cannot write the position 1", closed.stderr)
        read_end, write_end = os.pipe()
        os.close(read_end)  # a reader that has gone: the write gets EPIPE, not a signal
        broken = subprocess.run([PROGRAM, "abc", "1"], env=env, stdout=write_end,
                                capture_output=False, stderr=subprocess.PIPE, text=True,
                                timeout=30)
        os.close(write_end)
        self.assertEqual(broken.returncode, 0)
        self.assertIn("Broken pipe", broken.stderr)


class InTheWindow(unittest.TestCase):
    def setUp(self):
        self.x = XServer()
        self.processes = []
        self.folder = tempfile.mkdtemp()
        self.disk_notes = {}  # what SDL's disk driver says on opening, by process

    def tearDown(self):
        for process in self.processes:  # left by a test that failed half way
            if process.poll() is None:
                process.kill()
                process.wait()
        self.x.close()
        shutil.rmtree(self.folder)

    def start(self, *args, **env):
        process = subprocess.Popen([PROGRAM, *args], env=self.x.env(**env),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.processes.append(process)
        return process

    def start_sounding(self, *args):
        """Starts the program with its tone written to a file (SDL's disk
        driver), so that a test can wait for the tone; gives the process and
        the file."""
        raw = os.path.join(self.folder, f"tone{len(self.processes)}.raw")
        process = self.start(*args, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw)
        self.disk_notes[process] = ("CRITICAL: You are using the SDL disk i/o audio driver!\n"
                                    f"CRITICAL:  Writing to file [{raw}].\n")
        return process, raw

    def wait_for_the_tone(self, process, raw):
        """Returns once the tone has sounded and the program has closed its
        speaker: the drawing is over and the final wait has begun."""
        def over():
            if process.poll() is not None:
                raise AssertionError(f"the program ended with {process.returncode} before its "
                                     f"tone was over: {process.communicate(timeout=30)!r}")
            if not os.path.exists(raw):
                return False
            with open(raw, "rb") as f:
                sounded = any(f.read())
            return sounded and not holds_open(process.pid, raw)

        wait_until(over, 60, "the tone never sounded and ended")

    def wait_for_the_picture(self, window, test, what):
        """The window's screenshot once test(width, height, pixels) holds of it;
        the failure tells the size and lit columns of the last one."""
        shot = []

        def shown():
            shot[:] = [self.x.screenshot(window)]
            return test(*shot[0])

        try:
            wait_until(shown, 30, what, interval_s=0.2)
        except AssertionError as failure:
            width, height, pixels = shot[0]
            lit = lit_columns(width, pixels)
            raise AssertionError(f"{failure}; the last was {width}x{height}, lit columns "
                                 f"{min(lit, default=None)} to {max(lit, default=None)}") from None
        return shot[0]

    def finish(self, process):
        """Status, standard output and standard error once the process has
        ended, less the disk driver's own note, which SDL writes once for
        each tone."""
        out, err = process.communicate(timeout=30)
        note = self.disk_notes.get(process)
        if note:
            err = err.replace(note, "", 1)
        return process.returncode, out, err

    def test_draws_the_given_c_and_a_key_ends_it(self):
        process, raw = self.start_sounding("0.25", "0.5")
        window = self.x.find_window("cgajulia: c = 0.25", process)
        self.assertEqual(self.x.title(window), "cgajulia: c = 0.25 + 0.5i")
        self.wait_for_the_tone(process, raw)
        time.sleep(1.0)  # a fixed time: no key comes, and nothing may end the program
        self.assertIsNone(process.poll(), "the program must wait for a key")
        width, height, _ = self.wait_for_the_picture(
            window, lambda w, h, pixels: count_lit(w, h, pixels) > 2000,
            "the window never showed more than 2000 lit pixels")
        self.assertEqual((width, height), (1280, 960))  # twice 640x480 fits 1280x1024
        self.x.press(window, "space")
        self.assertEqual(self.finish(process), (0, "", ""))

    def test_final_wait_uses_no_processor(self):
        process, raw = self.start_sounding("0.25", "0.5")
        window = self.x.find_window("cgajulia: c = 0.25", process)
        self.wait_for_the_tone(process, raw)
        # Whatever the window still had to show goes out as the wait begins.
        self.wait_for_the_picture(window, lambda w, h, pixels: count_lit(w, h, pixels) > 2000,
                                  "the window never showed more than 2000 lit pixels")
        before = cpu_s(process.pid)
        time.sleep(3)  # a fixed time: what is measured is the processor used over it
        self.assertLess(cpu_s(process.pid) - before, 0.03, "a waiting program must block, not spin")
        self.x.press(window, "space")
        self.assertEqual(self.finish(process)[0], 0)

    def test_modifier_keys_alone_are_not_keys(self):
        process, raw = self.start_sounding("1", "0")
        window = self.x.find_window("cgajulia: c = 1", process)
        self.wait_for_the_tone(process, raw)
        for key in ("Shift_L", "Control_L", "Alt_L", "Shift_R"):
            self.x.press(window, key)
        time.sleep(1.0)  # a fixed time: the modifiers must not end the program within it
        self.assertIsNone(process.poll(), "a modifier alone must not end the program")
        self.x.press(window, "a")
        self.assertEqual(self.finish(process), (0, "", ""))

    def test_a_resized_window_keeps_the_picture_at_4_3_letterboxed(self):
        process, raw = self.start_sounding("1", "0")
        window = self.x.find_window("cgajulia: c = 1", process)
        self.wait_for_the_tone(process, raw)
        self.x.run("xdotool", "windowsize", "--sync", window, "900", "300")

        def letterboxed(width, height, pixels):
            # A 400x300 picture in the middle: 250 black columns on either side.
            # Until the program draws again the window holds the top of the old
            # picture, or nothing.
            lit = lit_columns(width, pixels)
            return ((width, height) == (900, 300) and lit and min(lit) >= 250 and max(lit) < 650
                    and max(lit) - min(lit) > 300)  # the basilica is wide

        self.wait_for_the_picture(window, letterboxed, "the resized window never showed the "
                                  "whole picture at 400x300 between black side bars")
        self.x.press(window, "space")
        self.assertEqual(self.finish(process), (0, "", ""))

    def test_extended_key_at_the_final_wait_ends_the_program(self):
        process, raw = self.start_sounding("1", "0")
        window = self.x.find_window("cgajulia: c = 1", process)
        self.wait_for_the_tone(process, raw)
        self.x.press(window, "Up")
        self.assertEqual(self.finish(process), (0, "", ""))

    def test_without_arguments_chooses_a_bounded_c_and_draws_it(self):
        seen = set()
        for _ in range(3):
            process = self.start(SDL_AUDIODRIVER="dummy")
            window = self.x.find_window("cgajulia: c = ", process)
            title = self.x.title(window)
            match = re.fullmatch(r"cgajulia: c = (\S+) ([+-]) (\S+)i", title)
            self.assertIsNotNone(match, title)
            re_text, sign, im_text = match.groups()
            im_text = "-" + im_text if sign == "-" else im_text
            probe = subprocess.run([BOUNDED_PROBE, re_text, im_text])
            self.assertEqual(probe.returncode, 0, f"{title}: c fails the boundedness test")
            self.wait_for_the_picture(window, lambda w, h, pixels: count_lit(w, h, pixels) > 300,
                                      f"{title}: the window never showed more than 300 lit pixels")
            self.x.press(window, "Return")
            status, out, err = self.finish(process)
            self.assertEqual((status, out), (0, ""))
            # The command on standard error draws the very c of the title.
            note = re.fullmatch(r"cgajulia: c was chosen; to draw it again: cgajulia (\S+) (\S+)\n",
                                err)
            self.assertIsNotNone(note, err)
            self.assertEqual(note.groups(), (re_text, im_text))
            seen.add(title)
        self.assertEqual(len(seen), 3, "every run chooses its own c")

    def test_close_button_or_signal_ends_the_program_cleanly(self):
        for how in ("close at once", "close while waiting", "SIGINT", "SIGTERM", "SIGHUP"):
            with self.subTest(how=how):
                process, raw = self.start_sounding("0.25", "0.5")
                window = self.x.find_window("cgajulia", process)
                if how != "close at once":
                    self.wait_for_the_tone(process, raw)
                if how.startswith("close"):
                    subprocess.run([CLOSE_WINDOW, window], env=self.x.env(), check=True)
                else:
                    os.kill(process.pid, getattr(signal, how))
                self.assertEqual(self.finish(process), (0, "", ""))
                listed = self.x.run("xdotool", "search", "--name", "cgajulia", check=False)
                self.assertEqual(listed.stdout, "", "the window must be gone")

    def test_sigpipe_is_ignored(self):
        # Ignored on purpose, so that a reader that has gone makes a write fail
        # rather than end the program; sent by hand it changes nothing either.
        process, raw = self.start_sounding("0.25", "0.5")
        window = self.x.find_window("cgajulia: c = 0.25", process)
        os.kill(process.pid, signal.SIGPIPE)
        self.wait_for_the_tone(process, raw)
        os.kill(process.pid, signal.SIGPIPE)
        self.x.press(window, "space")
        self.assertEqual(self.finish(process), (0, "", ""))

    def test_a_display_that_stops_answering_still_lets_a_signal_end_the_program(self):
        for how in ("SIGINT", "SIGTERM", "SIGHUP"):
            with self.subTest(how=how):
                process = self.start("0.25", "0.5", SDL_AUDIODRIVER="dummy")
                self.x.find_window("cgajulia: c = 0.25", process)
                os.kill(self.x.process.pid, signal.SIGSTOP)
                try:
                    os.kill(process.pid, getattr(signal, how))
                    # A clean close needs the display; where it does not answer the
                    # program ends by the signal instead.
                    process.wait(timeout=30)
                finally:
                    os.kill(self.x.process.pid, signal.SIGCONT)
                self.assertIn(process.returncode, (0, -getattr(signal, how)))

    def test_an_empty_audio_driver_is_no_driver_even_without_standard_error(self):
        # With standard error closed the X connection takes descriptor 2: text
        # written there would go to the X server.
        process = subprocess.Popen(f"exec {PROGRAM} 1 0 2>&-", shell=True,
                                   env=self.x.env(SDL_AUDIODRIVER=""), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        self.processes.append(process)
        window = self.x.find_window("cgajulia: c = 1", process)
        # Which speaker an empty driver leaves depends on the machine (a sound
        # card, or none and the X bell), so the sign that the tone is over is
        # that the program has gone quiet: half a second without processor time.
        def quiet():
            before = cpu_s(process.pid)
            time.sleep(0.5)
            return cpu_s(process.pid) - before < 0.005

        wait_until(quiet, 30, "the program never went quiet for half a second", interval_s=0)
        self.x.press(window, "space")
        self.assertEqual(self.finish(process), (0, "", ""))

    def test_without_an_audio_device_the_tone_is_the_x_bell(self):
        watch = subprocess.Popen([BELL_WATCH], env=self.x.env(), stdout=subprocess.PIPE)
        self.processes.append(watch)
        self.assertEqual(read_line(watch.stdout, 30), "ready")
        process = self.start("1", "0", SDL_AUDIODRIVER="no-such-driver")
        window = self.x.find_window("cgajulia: c = 1", process)
        self.assertEqual(read_line(watch.stdout, 60), "bell", "the drawing ended without a bell")
        self.x.press(window, "space")
        self.assertEqual(self.finish(process), (0, "", ""))

    def test_the_x_server_going_away_ends_the_program(self):
        process, raw = self.start_sounding("0.25", "0.5")
        self.x.find_window("cgajulia", process)
        self.wait_for_the_tone(process, raw)
        self.x.close()
        self.x = XServer()  # for tearDown
        status, out, err = self.finish(process)
        self.assertNotEqual(status, 0)  # a display that vanished is a failure
        self.assertEqual(out, "")
        self.assertIn("X connection", err)

    def test_tone_is_2000_hz_for_20_ms(self):
        process, raw = self.start_sounding("0.25", "0.5")
        window = self.x.find_window("cgajulia: c = 0.25", process)
        self.wait_for_the_tone(process, raw)
        self.x.press(window, "space")
        self.assertEqual(self.finish(process)[0], 0)
        with open(raw, "rb") as f:
            data = f.read()
        samples = [int.from_bytes(data[i:i + 2], "little", signed=True)
                   for i in range(0, len(data) - 1, 2)]
        sounding = [i for i, s in enumerate(samples) if s != 0]
        self.assertTrue(sounding, "no tone was written")
        tone = samples[sounding[0]:sounding[-1] + 1]
        rate = 48000
        self.assertAlmostEqual(len(tone) / rate * 1000, 20, delta=0.5)
        flips = sum(1 for a, b in zip(tone, tone[1:]) if (a > 0) != (b > 0))
        self.assertAlmostEqual((flips + 1) / 2 / (len(tone) / rate), 2000, delta=60)


if __name__ == "__main__":
    unittest.main()
