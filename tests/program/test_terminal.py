"""cgajulia in a terminal, where no window can be opened: through tmux and a pseudo-terminal."""

import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import time
import unittest
import sys
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xserver import FakeDisplay  # noqa: E402

PROGRAM = os.environ.get("CGAJULIA", "../../build/debug/cgajulia")
SCREEN_DUMP = os.environ.get("SCREEN_DUMP", "../../build/debug/tests/screen_dump")
FIXED_CLOCK = os.environ.get("FIXED_CLOCK", "../../build/debug/tests/libfixed_clock.so")
HELD_PAUSE = os.environ.get("HELD_PAUSE", "../../build/debug/tests/libheld_pause.so")
ENTER = b"\x1b[?1049h"
LEAVE = b"\x1b[?1049l"
HINT = b"press a key to end"


def terminal_env():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(TERM="xterm-256color", LANG="C.UTF-8", SDL_AUDIODRIVER="dummy")
    return env


class Pty:
    """A program on a pseudo-terminal of the given size, with everything it writes."""

    def __init__(self, argv, columns=100, rows=30, env=None, typed_ahead=b""):
        """typed_ahead: keys typed before the program starts."""
        start_read, start_write = os.pipe()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.close(start_write)
            # The size is the terminal's before the program starts: set from
            # here after the fork, the program could read it first.
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
            # As a shell would start it: Python ignores these two for itself.
            for number in (signal.SIGPIPE, signal.SIGXFSZ):
                signal.signal(number, signal.SIG_DFL)
            os.read(start_read, 1)  # until the keys typed ahead are in
            os.close(start_read)
            os.execvpe(argv[0], argv, env or terminal_env())
        os.close(start_read)
        self.output = b""
        self.status = None
        if typed_ahead:
            self.type(typed_ahead)
        os.close(start_write)

    def read_until(self, marker, timeout_s=10, since=0):
        """Reads until marker is in what was written from byte `since` on."""
        deadline = time.monotonic() + timeout_s
        while marker not in self.output[since:]:
            if time.monotonic() > deadline or not self._read(deadline - time.monotonic()):
                raise AssertionError(f"{marker!r} never shown; got {self.output[-300:]!r}")

    def _read(self, timeout_s):
        ready, _, _ = select.select([self.fd], [], [], max(timeout_s, 0))
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # the other end has closed
            return False
        self.output += data
        return bool(data)

    def type(self, data):
        os.write(self.fd, data)

    def children(self):
        """The process ids of the programs the pty's first process started."""
        return [int(pid) for pid in subprocess.run(["pgrep", "-P", str(self.pid)],
                                                   capture_output=True, text=True).stdout.split()]

    def kill_all(self):
        """Ends what a failed test left running on the pty."""
        for pid in self.children() + [self.pid]:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.status is None:
            try:
                os.waitpid(self.pid, 0)
                os.close(self.fd)
            except OSError:
                pass

    def wait(self, timeout_s=10):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            self._read(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                while self._read(0.05):
                    pass
                os.close(self.fd)
                self.status = os.waitstatus_to_exitcode(status)
                return self.status
        os.kill(self.pid, signal.SIGKILL)
        raise AssertionError("the program did not end")


def braille_dots(text):
    """The number of lit dots in a text of braille cells."""
    return sum(bin(ord(ch) - 0x2800).count("1") for ch in text if 0x2800 < ord(ch) <= 0x28FF)


def last_frame(output, rows):
    """The picture's characters in the last frame written whole (one may be
    still on its way when the hint has come)."""
    start = len(output)
    while True:
        start = output.rindex(b"\x1b[1;", 0, start)
        end = output.find(b"\x1b[%d;1H" % rows, start)
        if end >= 0:
            return output[start:end].decode("utf-8", "replace")


class Picture(unittest.TestCase):
    def test_braille_cells_are_the_screen_the_program_drew(self):
        columns, rows = 100, 30
        seed = "1766000000123456789"  # the clock, stopped, seeds the generator
        # A sanitizer's runtime wants to be first; the clock is preloaded before it.
        asan = os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
        stopped = f"env LD_PRELOAD={FIXED_CLOCK} CGAJULIA_TEST_CLOCK_NS={seed} ASAN_OPTIONS={asan} "
        socket = "cgajulia-" + uuid.uuid4().hex[:8]
        tmux = ["tmux", "-L", socket]
        subprocess.run(tmux + ["-f", "/dev/null", "new-session", "-d", "-x", str(columns), "-y",
                               str(rows), stopped + PROGRAM + " 0.25 0.5; sleep 30"],
                       env=terminal_env(), check=True)
        try:
            subprocess.run(tmux + ["set", "-g", "status", "off"], check=True)
            deadline = time.monotonic() + 30
            screen = ""
            while "press a key" not in screen and time.monotonic() < deadline:
                time.sleep(0.1)
                screen = subprocess.run(tmux + ["capture-pane", "-p"], capture_output=True,
                                        check=True).stdout.decode()
            lines = screen.split("\n")
            self.assertIn("c = 0.25 + 0.5i", lines[rows - 1])
            expected = subprocess.run(
                [SCREEN_DUMP, "--seed", seed, "--braille", str(columns), str(rows), "0.25", "0.5"],
                capture_output=True, text=True, check=True).stdout.split("\n")[:-1]
            self.assertGreater(braille_dots("".join(expected)), 500)
            shown = [line.rstrip() for line in lines[:len(expected)]]
            self.assertEqual(shown, [line.rstrip() for line in expected])
            self.assertTrue(all(line.strip() == "" for line in lines[len(expected):rows - 1]))
        finally:
            subprocess.run(tmux + ["kill-server"], check=False)

    def test_a_resized_terminal_gets_the_picture_at_its_new_size(self):
        shell = Pty([PROGRAM, "0.25", "0.5"], columns=100, rows=30)
        shell.read_until(HINT)
        before = braille_dots(last_frame(shell.output, 30))
        shown = len(shell.output)
        fcntl.ioctl(shell.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 12, 40, 0, 0))
        shell.read_until(b"\x1b[12;1H")
        after = braille_dots(last_frame(shell.output[shown:], 12))
        self.assertGreater(after, 100)
        self.assertLess(after, before)
        shell.type(b" ")
        self.assertEqual(shell.wait(), 0)


class Keys(unittest.TestCase):
    def test_key_during_the_drawing_stops_it_and_ends_the_program(self):
        full = Pty([PROGRAM, "0.25", "0.5"])
        full.read_until(HINT)
        full.type(b" ")
        self.assertEqual(full.wait(), 0)
        stopped = Pty([PROGRAM, "0.25", "0.5"], typed_ahead=b"x")  # waiting when the drawing starts
        self.assertEqual(stopped.wait(), 0)
        self.assertLess(braille_dots(last_frame(stopped.output, 30)),
                        braille_dots(last_frame(full.output, 30)) / 10)
        self.assertTrue(stopped.output.rstrip().endswith(LEAVE))

    def unread_after(self, keys):
        """What the program leaves unread of keys typed at its final wait: the
        shell after it reads whatever is left."""
        shell = Pty(["sh", "-c", f"{PROGRAM} 0.25 0.5; echo status=$?;"
                     " stty -icanon min 0 time 5; od -An -c; echo left-end"])
        shell.read_until(HINT)
        shell.type(keys)
        self.assertEqual(shell.wait(), 0)
        tail = shell.output[shell.output.rindex(LEAVE):].decode()
        self.assertIn("status=0", tail)
        return tail.split("status=0", 1)[1].split("left-end")[0].split()

    def test_ctrl_c_is_a_key_like_any_other(self):
        self.assertEqual(self.unread_after(b"\x03"), [])

    def test_arrow_key_at_the_final_wait_is_consumed_whole(self):
        self.assertEqual(self.unread_after(b"\x1b[A"), [])

    def test_typed_ahead_keys_are_all_drained(self):
        self.assertEqual(self.unread_after(b"abc\x1bOP\x1b[15~"), [])

    def test_a_key_typed_during_the_tone_is_not_left_for_the_shell(self):
        # A key stops the drawing at once; a second one comes while the tone
        # (the bell, without an audio device) sounds. The tone's 20 ms are held
        # until that key is waiting, since a loaded machine may take longer to
        # type it than the tone lasts.
        asan = os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
        env = dict(terminal_env(), SDL_AUDIODRIVER="no-such-driver", LD_PRELOAD=HELD_PAUSE,
                   CGAJULIA_TEST_HELD_PAUSE_MS="20", ASAN_OPTIONS=asan)
        for run in range(10):
            with self.subTest(run=run):
                shell = Pty(["sh", "-c", f"{PROGRAM} 0.25 0.5; echo status=$?;"
                             " stty -icanon min 0 time 5; od -An -c; echo left-end"], env=env)
                try:
                    shell.type(b"x")
                    shell.read_until(b"\a")
                    shell.type(b"y")
                    self.assertEqual(shell.wait(), 0)
                finally:
                    shell.kill_all()
                tail = shell.output[shell.output.rindex(LEAVE):].decode()
                self.assertIn("status=0", tail)
                self.assertEqual(tail.split("status=0", 1)[1].split("left-end")[0].split(), [])


def sound_system_here():
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    return (os.path.exists("/dev/snd") or "PULSE_SERVER" in os.environ or
            any(runtime and os.path.exists(runtime + s) for s in ("/pulse/native", "/pipewire-0")))


class Tone(unittest.TestCase):
    @unittest.skipIf(sound_system_here(), "a sound system is here, and it sounds the tone")
    def test_without_a_sound_system_the_tone_is_the_terminal_bell(self):
        env_without_audio = {k: v for k, v in terminal_env().items() if k != "SDL_AUDIODRIVER"}
        shell = Pty([PROGRAM, "0.25", "0.5"], env=env_without_audio)
        shell.read_until(HINT)
        shell.type(b" ")
        self.assertEqual(shell.wait(), 0)
        self.assertIn(b"\a", shell.output[:shell.output.index(HINT)])


class HugeTerminal(unittest.TestCase):
    def test_any_size_shows_the_picture_at_most_one_dot_a_column_and_reads_keys(self):
        for columns, rows in ((65535, 65535), (10000, 3000), (700, 200)):
            with self.subTest(size=f"{columns}x{rows}"):
                shell = Pty([PROGRAM, "0.25", "0.5"], columns=columns, rows=rows)
                try:
                    shell.read_until(b"\x1b[%d;1H\x1b[2K" % rows + b"c = 0.25 + 0.5i  -  " + HINT,
                                     timeout_s=60)
                    frame = last_frame(shell.output, rows).split("\x1b[")
                    widths = [len(line.split("H", 1)[1]) for line in frame if "H" in line]
                    # 640 dots wide shows every column of the screen; more would
                    # only repeat them.
                    self.assertEqual(max(widths), 320)
                    self.assertGreater(braille_dots(last_frame(shell.output, rows)), 1000)
                    shell.type(b" ")
                    self.assertEqual(shell.wait(), 0)
                finally:
                    shell.kill_all()


class StopAndContinue(unittest.TestCase):
    def test_stopped_the_terminal_is_the_shells_and_fg_takes_it_back(self):
        for stop in (signal.SIGTSTP, signal.SIGSTOP):
            with self.subTest(signal=stop.name):
                env = dict(terminal_env(), PS1="prompt> ")
                shell = Pty(["bash", "--norc", "--noprofile", "-i"], env=env)
                try:
                    shell.read_until(b"prompt> ")
                    shell.type(f"{PROGRAM} 0.25 0.5\n".encode())
                    shell.read_until(HINT)
                    program = shell.children()
                    self.assertEqual(len(program), 1)
                    stopped_at = len(shell.output)
                    os.kill(program[0], stop)
                    shell.read_until(b"Stopped", since=stopped_at)
                    shell.read_until(b"prompt> ", since=shell.output.index(b"Stopped", stopped_at))
                    if stop == signal.SIGTSTP:
                        # The normal screen and the cursor are back under the prompt.
                        self.assertIn(LEAVE, shell.output[stopped_at:])
                    continued_at = len(shell.output)
                    shell.type(b"fg\n")
                    shell.read_until(HINT, since=continued_at)
                    self.assertIn(ENTER, shell.output[continued_at:])
                    pressed_at = len(shell.output)
                    shell.type(b" ")
                    shell.read_until(b"prompt> ", since=pressed_at)
                    shell.type(b"echo status=$?\n")
                    shell.read_until(b"status=0")
                    shell.type(b"exit\n")
                    shell.wait()
                finally:
                    shell.kill_all()


class Fallback(unittest.TestCase):
    def test_status_line_says_why_a_named_display_gave_no_window(self):
        for display, note in ((None, False), (":31999", True)):  # no server on :31999
            with self.subTest(display=display):
                env = terminal_env()
                if display:
                    env["DISPLAY"] = display
                shell = Pty([PROGRAM, "1", "0"], env=env)
                shell.read_until(HINT)
                status = shell.output[shell.output.rindex(b"\x1b[30;1H"):]
                self.assertEqual(b"no window" in status, note, status)
                shell.type(b" ")
                self.assertEqual(shell.wait(), 0)


class Ending(unittest.TestCase):
    def test_signals_restore_the_terminal(self):
        # Every signal whose default action ends the process.
        ending = ("SIGTERM", "SIGINT", "SIGHUP", "SIGSEGV", "SIGQUIT", "SIGUSR1", "SIGUSR2",
                  "SIGALRM", "SIGVTALRM", "SIGPROF", "SIGXCPU", "SIGXFSZ", "SIGSYS", "SIGTRAP",
                  "SIGIO", "SIGPWR", "SIGSTKFLT", "SIGRTMIN", "SIGRTMAX")
        for signal_number in (getattr(signal, name) for name in ending):
            with self.subTest(signal=signal_number.name):
                shell = Pty(["sh", "-c", f"stty -g; {PROGRAM} 0.25 0.5; echo status=$?; stty -g"])
                shell.read_until(HINT)
                child = subprocess.run(["pgrep", "-P", str(shell.pid)], capture_output=True,
                                       text=True).stdout.split()
                self.assertEqual(len(child), 1)
                os.kill(int(child[0]), signal_number)
                shell.wait()
                text = shell.output.decode("utf-8", "replace")
                before = text.split("\n", 1)[0].strip()
                after = text.rstrip().rsplit("\n", 1)[1].strip()
                self.assertEqual(before, after)
                self.assertIn(f"status={128 + signal_number}", text)
                self.assertIn(LEAVE, shell.output)

    def test_a_crash_by_stack_overflow_restores_the_terminal(self):
        # 32 KiB is less than the drawing needs.
        shell = Pty(["sh", "-c", f"stty -g; ulimit -s 32; {PROGRAM} 0.25 0.5; echo status=$?;"
                     " stty -g"])
        try:
            shell.wait(30)
        finally:
            shell.kill_all()
        text = shell.output.decode("utf-8", "replace")
        self.assertIn(ENTER, shell.output)
        self.assertIn(f"status={128 + signal.SIGSEGV}", text)
        self.assertIn(LEAVE, shell.output[shell.output.index(ENTER):])
        before = text.split("\n", 1)[0].strip()
        after = text.rstrip().rsplit("\n", 1)[1].strip()
        self.assertEqual(before, after)

    def test_a_display_that_never_answers_still_lets_a_signal_end_the_program(self):
        for how in ("Ctrl-C", "SIGTERM", "SIGINT"):
            with self.subTest(how=how):
                display = FakeDisplay()
                env = dict(display.env(), TERM="xterm-256color", LANG="C.UTF-8",
                           SDL_AUDIODRIVER="dummy")
                if how == "Ctrl-C":
                    shell = Pty([PROGRAM, "0.25", "0.5"], env=env)
                else:
                    shell = Pty(["sh", "-c", f"stty -g; {PROGRAM} 0.25 0.5; echo status=$?;"
                                 " stty -g"], env=env)
                try:
                    self.assertTrue(display.connected.wait(20), "the program never connected")
                    if how == "Ctrl-C":
                        shell.type(b"\x03")
                        self.assertEqual(shell.wait(), -signal.SIGINT)
                    else:
                        number = getattr(signal, how)
                        os.kill(shell.children()[0], number)
                        shell.wait()
                        text = shell.output.decode("utf-8", "replace")
                        self.assertIn(f"status={128 + number}", text)
                        before = text.split("\n", 1)[0].strip()
                        after = text.rstrip().rsplit("\n", 1)[1].strip()
                        self.assertEqual(before, after)
                finally:
                    shell.kill_all()
                    display.close()

    def test_unreadable_argument_is_printed_on_the_normal_screen(self):
        shell = Pty([PROGRAM, "abc", "1"])
        self.assertEqual(shell.wait(), 0)
        self.assertLess(shell.output.index(ENTER), shell.output.index(LEAVE))
        self.assertTrue(shell.output.endswith(LEAVE + b"1\r\n"), shell.output[-40:])

    def test_without_window_or_terminal_says_so_in_one_line_and_fails(self):
        refusing = FakeDisplay("Authorization required, but no authorization protocol specified\n")
        try:
            for name, env in (("no display", terminal_env()),
                              ("a display that refuses", dict(terminal_env(), **refusing.env()))):
                with self.subTest(name):
                    result = subprocess.run([PROGRAM, "0.25", "0.5"], env=env,
                                            stdin=subprocess.DEVNULL, capture_output=True,
                                            text=True, timeout=30)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertIn("no terminal", result.stderr)
            # In a terminal the view opens, and nothing of the refusal is written there.
            shell = Pty([PROGRAM, "0.25", "0.5"], env=dict(terminal_env(), **refusing.env()))
            shell.read_until(HINT)
            shell.type(b" ")
            self.assertEqual(shell.wait(), 0)
            self.assertTrue(shell.output.startswith(ENTER), shell.output[:200])
        finally:
            refusing.close()


if __name__ == "__main__":
    unittest.main()
