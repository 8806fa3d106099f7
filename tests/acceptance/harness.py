"""The machinery of the acceptance suite: a private X server (and window
manager), a private tmux server standing for the player's console, the game
running in a pane of it, screenshots read as palette indexes and text cells,
and real key events. Everything started here is stopped in close(), also when
a check fails or the suite is killed."""

import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

# The game's palette (entries 0 to 15) as the window shows it.
gamePalette = [(0, 0, 0)] + [
    (4 * i * 255 // 63, (3 * i + 16) * 255 // 63, i * 255 // 63) for i in range(1, 15)
] + [(226, 226, 226)]
colorIndex = {bytes(rgb): i for i, rgb in enumerate(gamePalette)}

programTitle = "pigment-separation"
screenSize = (1024, 768)


class CheckFailed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise CheckFailed(message)


class Shot:
    """A screenshot as rows of RGB bytes, with the palette index of each pixel
    (-1 for a colour the game never shows)."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows
        self._indexes = None

    @staticmethod
    def fromXwd(data):
        fields = struct.unpack(">25I", data[:100])
        headerSize, width, height = fields[0], fields[4], fields[5]
        byteOrder, bitsPerPixel, bytesPerLine = fields[7], fields[11], fields[12]
        masks, colorCount = fields[14:17], fields[19]
        step = bitsPerPixel // 8
        expect(step in (3, 4) and byteOrder == 0 and masks == (0xFF0000, 0xFF00, 0xFF),
               f"xwd: unexpected pixel format {bitsPerPixel} {byteOrder} {masks}")
        start = headerSize + 12 * colorCount
        rows = []
        for y in range(height):
            line = data[start + y * bytesPerLine: start + y * bytesPerLine + step * width]
            rgb = bytearray(3 * width)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::step], line[1::step], line[0::step]
            rows.append(bytes(rgb))
        return Shot(width, height, rows)

    def crop(self, x, y, width, height):
        return Shot(width, height, [row[3 * x:3 * (x + width)] for row in self.rows[y:y + height]])

    def pixel(self, x, y):
        return tuple(self.rows[y][3 * x:3 * x + 3])

    def indexes(self):
        if self._indexes is None:
            self._indexes = [[colorIndex.get(row[i:i + 3], -1) for i in range(0, len(row), 3)]
                             for row in self.rows]
        return self._indexes

    def index(self, x, y):
        return self.indexes()[y][x]

    def scaled(self, factor):
        """The picture with every pixel repeated factor times each way."""
        rows = []
        for row in self.rows:
            wide = b"".join(row[i:i + 3] * factor for i in range(0, len(row), 3))
            rows += [wide] * factor
        return Shot(self.width * factor, self.height * factor, rows)

    def savePng(self, path):
        raw = b"".join(b"\0" + row for row in self.rows)
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
                    + chunk(b"IEND", b""))


class Glyphs:
    """Reads the 40 x 25 text cells of a screenshot back into characters by the
    game's own font."""

    def __init__(self, dumpOutput):
        self.byPattern = {}
        for code, line in enumerate(dumpOutput.splitlines()):
            pattern = bytes(int(v, 16) for v in line.split())
            # Printable ASCII wins over the other codes that share its picture.
            if pattern not in self.byPattern or 32 <= code < 127:
                if pattern not in self.byPattern or not 32 <= self.byPattern[pattern] < 127:
                    self.byPattern[pattern] = code

    def cell(self, shot, row, column):
        """The character and foreground index of a cell (rows and columns from 1);
        a blank gives ' ' and None."""
        x0, y0 = (column - 1) * 8, (row - 1) * 8
        cells = [shot.indexes()[y0 + y][x0:x0 + 8] for y in range(8)]
        colours = {i for line in cells for i in line}
        if colours == {0}:
            return " ", None
        foreground = [c for c in colours if c != 0]
        if len(foreground) != 1 or -1 in colours:
            return "?", None
        fg = foreground[0]
        pattern = bytes(sum(0x80 >> x for x in range(8) if line[x] == fg) for line in cells)
        code = self.byPattern.get(pattern)
        return (chr(code) if code is not None and 32 <= code < 127 else "?"), fg

    def row(self, shot, row):
        """The text of a row and the foreground index of each column."""
        cells = [self.cell(shot, row, c) for c in range(1, 41)]
        return "".join(c for c, _ in cells), [fg for _, fg in cells]


def waitFor(what, probe, timeout=20.0, interval=0.05):
    """Polls probe until it returns something true; fails naming what was awaited."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise CheckFailed(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def childrenOf(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ", 1)[1][0] not in "ZX"
    except OSError:
        return False


class Session:
    """One X server, optionally openbox, one tmux server, and the game."""

    def __init__(self, program, probe, glyphs, artifacts, displays, windowManager=False):
        self.program, self.probe, self.glyphs = program, probe, glyphs
        self.artifacts, self.displays = artifacts, displays
        self.windowManager = windowManager
        self.work = tempfile.mkdtemp(prefix="pigment-accept-")
        self.tmuxSocket = f"pigment-accept-{os.getpid()}"
        self.xvfb = self.openbox = None
        self.tmuxStarted = False
        self.gamePid = None
        self.window = None
        self.shots = 0
        self.log = open(os.path.join(self.work, "servers.log"), "w")

    # --- servers -------------------------------------------------------------

    def start(self):
        self._startXvfb()
        self.env = dict(os.environ, DISPLAY=self.display)
        # A session bus would take the screen-saver inhibition away from X.
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if self.windowManager:
            self._startOpenbox()
        return self

    def _startXvfb(self):
        for number in self.displays:
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            readEnd, writeEnd = os.pipe()
            process = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{screenSize[0]}x{screenSize[1]}x24",
                 "-nolisten", "tcp", "-noreset", "-displayfd", str(writeEnd)],
                pass_fds=(writeEnd,), stdout=self.log, stderr=self.log, start_new_session=True)
            os.close(writeEnd)
            # Xvfb writes its display number once it accepts connections, or
            # closes the pipe by dying (the number was taken after all).
            with os.fdopen(readEnd) as ready:
                answer = ready.readline().strip()
            if answer == str(number):
                self.xvfb, self.display = process, f":{number}"
                return
            process.wait()
        raise CheckFailed(f"no free X display among {self.displays}")

    def _startOpenbox(self):
        self.openbox = subprocess.Popen(["openbox", "--config-file", "/dev/null"], env=self.env,
                                        stdout=self.log, stderr=self.log, start_new_session=True)
        waitFor("openbox to manage the screen",
                lambda: "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False))

    def x(self, command, check=True, timeout=20):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise CheckFailed(f"{' '.join(command)} failed: {result.stderr.strip()}")
        return result.stdout

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.tmuxSocket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, timeout=20).stdout

    # --- the game --------------------------------------------------------------

    def launch(self, redirect=None, before=""):
        """Starts the game in a tmux pane of 100 x 40, as a player would from a
        shell; the pane's shell records the exit status and prints MARK after."""
        self.statusFile = os.path.join(self.work, "status")
        script = os.path.join(self.work, "play.sh")
        target = f' >"{redirect}" 2>&1' if redirect else ""
        with open(script, "w") as f:
            f.write(f"printf '{before}'\n"
                    f"'{self.program}'{target}\n"
                    f"echo $? >'{self.statusFile}.part' && mv '{self.statusFile}.part' '{self.statusFile}'\n"
                    "printf MARK\nexec sleep 3600\n")
        # Sanitizer builds: leave to LeakSanitizer what the libraries keep.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        leakOptions = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"),
                                             f"suppressions={suppressions}:print_suppressions=0"]))
        environment = f"DISPLAY={self.display} SDL_VIDEODRIVER=x11 LSAN_OPTIONS='{leakOptions}'"
        self.tmux("new-session", "-d", "-x", "100", "-y", "40", "-s", "player",
                  f"env -u DBUS_SESSION_BUS_ADDRESS {environment} sh '{script}'")
        self.tmuxStarted = True
        shell = int(waitFor("the tmux pane", lambda: self.tmux("display", "-p", "-t", "player",
                                                                "#{pane_pid}").strip()))
        self.gamePid = waitFor("the game's process", lambda: (childrenOf(shell) or [None])[0])
        self.window = int(waitFor("the game's window", self._findWindow, timeout=30))
        return self.window

    def _findWindow(self):
        if not alive(self.gamePid):
            raise CheckFailed(f"the game ended before its window showed: {self.paneText()!r}")
        out = self.x(["xdotool", "search", "--onlyvisible", "--name", f"^{programTitle}$"],
                     check=False, timeout=10)
        return out.split()[0] if out.split() else None

    def windowExists(self):
        return self.window is not None and subprocess.run(
            ["xwininfo", "-id", str(self.window)], env=self.env, capture_output=True).returncode == 0

    def exitStatus(self):
        try:
            with open(self.statusFile) as f:
                return int(f.read())
        except OSError:
            return None

    def waitForExit(self, timeout=20):
        return waitFor("the game to end", lambda: (self.exitStatus(), ) if self.exitStatus() is not None
                       else None, timeout=timeout)[0]

    def running(self):
        return self.gamePid is not None and alive(self.gamePid)

    def paneText(self, escapes=False):
        return self.tmux("capture-pane", "-p", *(["-e"] if escapes else []), "-t", "player")

    def paneCursor(self):
        x, y = self.tmux("display", "-p", "-t", "player", "#{cursor_x},#{cursor_y}").strip().split(",")
        return int(x), int(y)

    # --- looking -------------------------------------------------------------

    def shot(self, root=False):
        target = ["-root"] if root else ["-id", str(self.window)]
        result = subprocess.run(["xwd", "-silent", *target], env=self.env, capture_output=True, timeout=20)
        if result.returncode != 0:
            raise CheckFailed(f"xwd failed: {result.stderr.decode().strip()}")
        return Shot.fromXwd(result.stdout)

    def keep(self, shot, name):
        """Saves a picture for the person reading a failure."""
        self.shots += 1
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, f"{self.shots:02d}-{name}.png")
        shot.savePng(path)
        return path

    def text(self, shot, row):
        return self.glyphs.row(shot, row)

    def geometry(self):
        """The client area's position on the screen and its size."""
        info = self.x(["xwininfo", "-id", str(self.window)])
        value = {k: int(v) for k, v in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info)}
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])

    # --- typing --------------------------------------------------------------

    def key(self, *keys, delay=40):
        self.x(["xdotool", "key", "--delay", str(delay), *keys])

    def keyCodes(self, *actions):
        """Raw keycode presses and releases (xdotool adds no modifiers of its own
        then): ("down", 50), ("up", 50) or ("key", 38)."""
        command = ["xdotool"]
        for action, code in actions:
            command += [{"down": "keydown", "up": "keyup", "key": "key"}[action], str(code)]
        self.x(command)

    def closeRequest(self):
        self.x([self.probe, "close", str(self.window)])

    def saverState(self):
        return self.x([self.probe, "saver"]).strip()

    def locks(self):
        out = self.x(["xset", "q"])
        return {name: state == "on" for name, state in re.findall(r"(Caps Lock|Num Lock):\s+(on|off)", out)}

    def focus(self):
        def focused():
            if self.x(["xdotool", "getwindowfocus"], check=False).strip() == str(self.window):
                return True
            self.x(["xdotool", "windowfocus", str(self.window)], check=False)
            return False
        waitFor("the game's window to have the keyboard focus", focused, timeout=10, interval=0.2)

    # --- cleaning up ---------------------------------------------------------

    def close(self):
        if self.gamePid and alive(self.gamePid):
            os.kill(self.gamePid, signal.SIGKILL)
        if self.tmuxStarted:
            self.tmux("kill-server")
            socketDirectory = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), f"tmux-{os.getuid()}")
            try:
                os.unlink(os.path.join(socketDirectory, self.tmuxSocket))
            except OSError:
                pass
        for process in (self.openbox, self.xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)
