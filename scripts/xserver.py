"""A private X server (Xvfb) on a free display, and the window helpers that the
process tests and the benchmarks share."""

import os
import socket
import struct
import subprocess
import threading
import time


class XServer:
    def __init__(self, size="1280x1024x24"):
        read_end, write_end = os.pipe()
        # -displayfd makes the server choose a free display number and tell it.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp",
             # Without it the server resets when its last client leaves, and drops
             # a connection made during the reset.
             "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def env(self, **extra):
        env = dict(os.environ, DISPLAY=self.display)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra)
        return env

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env(), check=check, capture_output=True,
                              text=True, timeout=30)

    def find_window(self, name, process=None, timeout_s=20):
        """The id of the first window whose title matches name. When it does not
        appear, the error says what the program that should have opened it wrote
        on standard error."""
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            found = self.run("xdotool", "search", "--name", name, check=False).stdout.split()
            if found:
                return found[0]
            if process is not None and process.poll() is not None:
                break
            time.sleep(0.05)
        message = f"no window named {name!r}"
        if process is not None:
            if process.poll() is None:
                process.kill()
            _, err = process.communicate(timeout=10)
            message += f"; the program ended with {process.returncode}, standard error: {err!r}"
        raise AssertionError(message)

    def title(self, window):
        return self.run("xdotool", "getwindowname", window).stdout.strip()

    def press(self, window, key):
        self.run("xdotool", "windowfocus", "--sync", window)
        self.run("xdotool", "key", key)

    def screenshot(self, window):
        """The window's pixels as (width, height, rows of (r, g, b) bytes)."""
        ppm = subprocess.run(["/usr/bin/import", "-window", window, "-depth", "8", "ppm:-"], env=self.env(),
                             check=True, capture_output=True, timeout=30).stdout
        fields = ppm.split(maxsplit=4)
        assert fields[0] == b"P6" and fields[3] == b"255"
        width, height = int(fields[1]), int(fields[2])
        pixels = fields[4]
        return width, height, pixels

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def count_lit(width, height, pixels):
    """The number of white pixels in a screenshot."""
    return sum(1 for i in range(0, width * height * 3, 3) if pixels[i] > 128)


class FakeDisplay:
    """An X display on 127.0.0.1 that is not a real server: it accepts connections
    and either never answers (answer=None) or refuses them with the reason given,
    as a server does that wants an authorisation the client lacks."""

    def __init__(self, answer=None):
        self.answer = answer
        self.listener = socket.socket()
        for number in range(150, 400):
            try:
                self.listener.bind(("127.0.0.1", 6000 + number))
                break
            except OSError:
                continue
        else:
            raise RuntimeError("no free display number")
        self.listener.listen(8)
        self.display = f"127.0.0.1:{number}"
        self.connected = threading.Event()
        self.clients = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.clients.append(client)
            self.connected.set()
            if self.answer is None:
                continue
            try:
                order = client.recv(12)[:1]
                end = "<" if order == b"l" else ">"
                reason = self.answer.encode()
                padded = reason + b"\0" * (-len(reason) % 4)
                client.sendall(struct.pack(end + "BBHHH", 0, len(reason), 11, 0, len(padded) // 4)
                               + padded)
                client.close()
            except OSError:
                pass

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
        env.update(DISPLAY=self.display, XAUTHORITY="/nonexistent")
        env.update(extra)
        return env

    def close(self):
        self.listener.close()
        for client in self.clients:
            client.close()
