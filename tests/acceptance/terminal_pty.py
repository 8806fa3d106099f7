"""The real program in a pseudo-terminal that answers the game's questions
as a terminal that shows images would (kitty, or xterm as a VT340), with no
display: what it writes is kept with the time it came, and kitty's image
commands can be read back into the picture."""

import base64
import fcntl
import os
import re
import select
import signal
import struct
import termios
import threading
import time
import zlib

# A terminal of 101 x 33 cells of 10 x 20 pixels: factor 3 for kitty, 2 for
# sixel (which keeps the last row free).
size = (101, 33, 1010, 660)

answers = {
    "kitty": {b"\x1b_Gi=31": b"\x1b_Gi=31;OK\x1b\\", b"\x1b[c": b"\x1b[?62;c"},
    "sixel": {b"\x1b[c": b"\x1b[?63;1;2;4;6;9;15;16;22;28c"},
    "none": {b"\x1b[c": b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
}


def placePicture(columns, rows, pixelWidth, pixelHeight, keepLastRow):
    """Where the game puts the picture: (factor, left, top) in the text area."""
    cellWidth, cellHeight = pixelWidth // columns, pixelHeight // rows
    height = cellHeight * (rows - 1 if keepLastRow else rows)
    factor = min(cellWidth * columns // 320, height // 200, 16)
    return factor, (cellWidth * columns - 320 * factor) // 2, max(0, (height - 200 * factor) // 2)


class PtyGame:
    def __init__(self, program, images, environment=None):
        self.program, self.images = program, images
        self.environment = environment or {}
        self.output = bytearray()
        # (time, total bytes so far) after each read.
        self.arrivals = []
        self.lock = threading.Lock()
        self.status = None
        self.read = 0

    def __enter__(self):
        pid, fd = os.forkpty()
        if pid == 0:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "COLORTERM")}
            env.update(TERM="xterm-256color", **self.environment)
            os.execve(self.program, [self.program], env)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", size[1], size[0], size[2], size[3]))
        self.started = time.monotonic()
        self.pending = dict(answers[self.images])
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        return self

    def __exit__(self, *_):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            self.wait()
        os.close(self.fd)

    def _read(self):
        while True:
            try:
                ready = select.select([self.fd], [], [], 0.5)[0]
                chunk = os.read(self.fd, 65536) if ready else b""
            except OSError:
                return
            if ready and not chunk:
                return
            with self.lock:
                self.output += chunk
                self.arrivals.append((time.monotonic(), len(self.output)))
                for question in list(self.pending):
                    if question in self.output:
                        os.write(self.fd, self.pending.pop(question))

    def placement(self):
        return placePicture(*size, keepLastRow=self.images == "sixel")

    def type(self, data):
        os.write(self.fd, data)

    def wait(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
                return self.status
            time.sleep(0.05)
        raise TimeoutError("the game did not end")

    def bytesBetween(self, start, end):
        """Bytes written from start to end seconds after the game started."""
        with self.lock:
            def at(t):
                total = 0
                for when, count in self.arrivals:
                    if when - self.started > t:
                        break
                    total = count
                return total
            return at(end) - at(start)

    def firstImage(self):
        """Seconds from the start to the first image's first byte, or None."""
        with self.lock:
            at = min((i for i in (self.output.find(b"\x1b_Ga=T"), self.output.find(b"\x1bP0;1;0q")) if i >= 0),
                     default=-1)
            if at < 0:
                return None
            return next(when for when, count in self.arrivals if count > at) - self.started

    def kittyCommands(self, timeout):
        """The kitty graphics commands that arrived since the last call, each
        (keys, payload) with its chunks joined; waits up to timeout for one."""
        deadline = time.monotonic() + timeout
        commands = []
        while not commands and time.monotonic() < deadline:
            with self.lock:
                data = bytes(self.output[self.read:])
            keys, payload, used = None, b"", 0
            for match in re.finditer(rb"\x1b_G([^;\x1b]*);?([^\x1b]*)\x1b\\", data):
                control = dict(item.split(b"=", 1) for item in match.group(1).split(b",") if b"=" in item)
                if keys is None:
                    keys, payload = control, b""
                payload += match.group(2)
                if control.get(b"m") != b"1":
                    commands.append((keys, payload))
                    keys, used = None, match.end()
            self.read += used
            if not commands:
                time.sleep(0.02)
        return commands


class KittyDecoder:
    """The one image the game shows through the kitty protocol, read back at 1:1."""

    def __init__(self, placement):
        self.factor, self.left, self.top = placement
        self.width, self.height = 320 * self.factor, 200 * self.factor
        self.pixels = None
        self.fault = ""

    def apply(self, command):
        keys, payload = command
        action = keys.get(b"a", b"t")
        if action == b"d":
            self.pixels = None
            return
        data = zlib.decompress(base64.b64decode(payload)) if keys.get(b"o") == b"z" else base64.b64decode(payload)
        width, height = int(keys[b"s"]), int(keys[b"v"])
        if len(data) != width * height * 3:
            self.fault = f"{len(data)} bytes for {width} x {height}"
            return
        if action == b"T":
            if (width, height) != (self.width, self.height):
                self.fault = f"an image of {width} x {height}, not {self.width} x {self.height}"
            self.pixels = bytearray(data)
        elif action == b"f" and self.pixels is not None:
            x, y = int(keys.get(b"x", b"0")), int(keys.get(b"y", b"0"))
            for row in range(height):
                start = ((y + row) * self.width + x) * 3
                self.pixels[start:start + width * 3] = data[row * width * 3:(row + 1) * width * 3]

    def picture(self):
        """Rows of RGB bytes at 1:1, every factor-th pixel of every factor-th row."""
        if self.pixels is None:
            return None
        rows, step = [], 3 * self.factor
        for y in range(200):
            line = self.pixels[y * self.factor * self.width * 3:(y * self.factor + 1) * self.width * 3]
            small = bytearray(960)
            small[0::3], small[1::3], small[2::3] = line[0::step], line[1::step], line[2::step]
            rows.append(bytes(small))
        return rows
