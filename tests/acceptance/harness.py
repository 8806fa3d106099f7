"""The machinery of the acceptance suite: a private X server (and window
manager), or a nested Wayland compositor inside one, a private tmux server
standing for the player's console, the game running in a pane of it,
screenshots read as palette indexes and text cells, and real key events.
Everything started here is stopped in close(), also when a check fails or the
suite is killed."""

import os
import re
import shutil
import signal
import socket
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
defaultScreenSize = (1024, 768)


def firstScreenRow(y, factor, aspect):
    """The first screen row showing picture row y at a whole factor: factor
    rows each with square pixels; at 4:3 1.2 x factor rounded to nearest."""
    return y * factor if aspect == "1:1" else (12 * factor * y + 5) // 10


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

    def scaled(self, factor, aspect="1:1"):
        """The picture with every pixel repeated factor times across and its
        rows repeated as the aspect's row pattern has them."""
        rows = []
        for y, row in enumerate(self.rows):
            wide = b"".join(row[i:i + 3] * factor for i in range(0, len(row), 3))
            rows += [wide] * (firstScreenRow(y + 1, factor, aspect) - firstScreenRow(y, factor, aspect))
        return Shot(self.width * factor, len(rows), rows)

    def sampled(self, factor, aspect="1:1", height=200):
        """One pixel of each factor across and of each row of the pattern:
        the picture a scaled screenshot shows, when it is one."""
        rows = [self.rows[firstScreenRow(y, factor, aspect)] for y in range(height)]
        return Shot(self.width // factor, height,
                    [b"".join(row[3 * factor * x:3 * factor * x + 3] for x in range(self.width // factor))
                     for row in rows])

    def reduced(self, factor):
        """The picture one pixel per factor x factor block, and where the first
        block that is not all one colour is (None when every one is)."""
        width, height = self.width // factor, self.height // factor
        rows, mixed = [], None
        for y in range(height):
            row = self.rows[y * factor]
            small = b"".join(row[3 * factor * x:3 * factor * x + 3] for x in range(width))
            rows.append(small)
            if mixed is None:
                wide = b"".join(small[i:i + 3] * factor for i in range(0, len(small), 3))
                for k in range(factor):
                    line = self.rows[y * factor + k]
                    if line != wide:
                        x = next((i for i in range(0, len(wide), 3) if line[i:i + 3] != wide[i:i + 3]),
                                 len(wide)) // 3
                        mixed = (x // factor, y)
                        break
        return Shot(width, height, rows), mixed

    @staticmethod
    def fromIndexedPng(path):
        """An 8-bit indexed PNG (the golden pictures) as RGB rows."""
        with open(path, "rb") as f:
            data = f.read()
        expect(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG")
        at, palette, packed = 8, b"", b""
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            body = data[at + 8:at + 8 + length]
            if kind == b"IHDR":
                width, height, depth, colorType, _, _, interlace = struct.unpack(">IIBBBBB", body)
                expect((depth, colorType, interlace) == (8, 3, 0), f"{path} is not 8-bit indexed")
            elif kind == b"PLTE":
                palette = body
            elif kind == b"IDAT":
                packed += body
            at += 12 + length
        raw, rows, previous = zlib.decompress(packed), [], bytes(width)
        for y in range(height):
            kind, line = raw[y * (width + 1)], bytearray(raw[y * (width + 1) + 1:(y + 1) * (width + 1)])
            for x in range(width):
                left, up = line[x - 1] if x else 0, previous[x]
                upLeft = previous[x - 1] if x else 0
                if kind == 1:
                    line[x] = (line[x] + left) & 255
                elif kind == 2:
                    line[x] = (line[x] + up) & 255
                elif kind == 3:
                    line[x] = (line[x] + (left + up) // 2) & 255
                elif kind == 4:
                    estimate = left + up - upLeft
                    near = min((abs(estimate - left), 0, left), (abs(estimate - up), 1, up),
                               (abs(estimate - upLeft), 2, upLeft))[2]
                    line[x] = (line[x] + near) & 255
            previous = bytes(line)
            rows.append(b"".join(palette[3 * i:3 * i + 3] for i in line))
        return Shot(width, height, rows)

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


def displayRange(text):
    """X display numbers from "93-96" or "93"."""
    first, _, last = text.partition("-")
    return list(range(int(first), int(last or first) + 1))


def runCheck(name, session, check):
    """Runs one check in a session of its own, which it starts and stops,
    and prints PASS or FAIL with the reason; True when it passed."""
    began = time.monotonic()
    try:
        session.start()
        check(session)
        print(f"PASS {name} ({time.monotonic() - began:.1f} s)", flush=True)
        return True
    except CheckFailed as failure:
        print(f"FAIL {name}: {failure}", flush=True)
        return False
    finally:
        session.close()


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
    """One X server, optionally openbox, one tmux server, and the game in an
    X11 window. desktopScale 2 stands for a high-density desktop (Xft.dpi 192)."""

    kind = "x11"
    # Whether the game's window goes where the game asks (centred).
    placesWindows = True

    def __init__(self, program, probe, glyphs, artifacts, displays, windowManager=False, desktopScale=1,
                 screenSize=defaultScreenSize):
        self.program, self.probe, self.glyphs = program, probe, glyphs
        self.artifacts, self.displays = artifacts, displays
        self.windowManager = windowManager
        self.desktopScale = desktopScale
        self.screenSize = screenSize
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
        self._startXvfb(self.screenSize)
        self.env = dict(os.environ, DISPLAY=self.display)
        # A session bus would take the screen-saver inhibition away from X.
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        if self.desktopScale != 1:
            # What a desktop's display settings leave for X toolkits.
            subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {96 * self.desktopScale}\n", env=self.env,
                           text=True, check=True, timeout=20)
        if self.windowManager:
            self._startOpenbox()
        return self

    def _startXvfb(self, size):
        for number in self.displays:
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            readEnd, writeEnd = os.pipe()
            process = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{size[0]}x{size[1]}x24",
                 "-nolisten", "tcp", "-noreset", "-displayfd", str(writeEnd)],
                pass_fds=(writeEnd,), stdout=self.log, stderr=self.log, start_new_session=True)
            os.close(writeEnd)
            # Xvfb writes its display number once it accepts connections, or
            # closes the pipe by dying (the number was taken after all).
            with os.fdopen(readEnd) as ready:
                answer = ready.readline().strip()
            if answer == str(number):
                self.xvfb, self.display, self.displayNumber = process, f":{number}", number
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

    def displayName(self):
        """The display the game shows on, as it names it."""
        return self.display

    def stopDisplayServer(self):
        """Ends the server the game's window is on, under the game."""
        self.xvfb.terminate()
        self.xvfb.wait(timeout=20)

    def parkPointer(self):
        pass

    def gameEnvironment(self):
        """What the pane's env command sets and unsets for the game."""
        return f"DISPLAY={self.display} SDL_VIDEODRIVER=x11"

    def launch(self, redirect=None, before="", arguments=(), environment=None, closing=""):
        """Starts the game in a tmux pane of 100 x 40, as a player would from a
        shell; the pane's shell records the exit status and prints MARK after.
        closing names standard descriptors to close for the game ("2"). A second
        launch replaces the first game's pane."""
        if self.tmuxStarted:
            self.tmux("kill-session", "-t", "player")
        self.statusFile = os.path.join(self.work, "status")
        if os.path.exists(self.statusFile):
            os.unlink(self.statusFile)
        script = os.path.join(self.work, "play.sh")
        target = f' >"{redirect}" 2>&1' if redirect else ""
        target += "".join(f" {fd}>&-" for fd in closing)
        words = "".join(f" '{a}'" for a in arguments)
        with open(script, "w") as f:
            f.write(f"printf '{before}'\n"
                    f"'{self.program}'{words}{target}\n"
                    f"echo $? >'{self.statusFile}.part' && mv '{self.statusFile}.part' '{self.statusFile}'\n"
                    "printf MARK\nexec sleep 3600\n")
        # Sanitizer builds: leave to LeakSanitizer what the libraries keep.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        leakOptions = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"),
                                             f"suppressions={suppressions}:print_suppressions=0"]))
        assignments = f"{environment or self.gameEnvironment()} LSAN_OPTIONS='{leakOptions}'"
        self.tmux("new-session", "-d", "-x", "100", "-y", "40", "-s", "player",
                  f"env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY {assignments} sh '{script}'")
        self.tmuxStarted = True
        shell = int(waitFor("the tmux pane", lambda: self.tmux("display", "-p", "-t", "player",
                                                                "#{pane_pid}").strip()))
        self.gamePid = waitFor("the game's process", lambda: (childrenOf(shell) or [None])[0])
        self.window = waitFor("the game's window", self._findWindow, timeout=30)
        return self.window

    def _findWindow(self):
        if not alive(self.gamePid):
            raise CheckFailed(f"the game ended before its window showed: {self.paneText()!r}")
        out = self.x(["xdotool", "search", "--onlyvisible", "--name", f"^{programTitle}$"],
                     check=False, timeout=10)
        return int(out.split()[0]) if out.split() else None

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

    def withoutPointer(self, shot):
        """The screen as the game shows it: an X screenshot has no pointer in it."""
        return shot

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
        """The client area's position on the screen and its size, in pixels."""
        info = self.x(["xwininfo", "-id", str(self.window)])
        value = {k: int(v) for k, v in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info)}
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])

    def windowTitles(self):
        """The names the window carries."""
        out = self.x(["xprop", "-id", str(self.window), "WM_NAME", "_NET_WM_NAME"])
        return re.findall(r'= "(.*)"', out)

    def frameExtents(self):
        out = self.x(["xprop", "-id", str(self.window), "_NET_FRAME_EXTENTS"])
        values = [int(v) for v in re.findall(r"\d+", out.split("=", 1)[1])] if "=" in out else []
        expect(len(values) == 4, f"no frame extents: {out!r}")
        return values  # left, right, top, bottom

    def clickMaximise(self):
        """Clicks the maximise button of openbox's title bar. Its default layout
        puts iconify, maximise and close at the right end, each a square of the
        title bar's height less the padding."""
        x, y, width, height = self.geometry()
        left, right, top, bottom = self.frameExtents()
        frameRight, titleMiddle = x + width + right, y - top // 2 - 1
        # The close button is the rightmost square; maximise sits left of it.
        button = top - 6
        self.x(["xdotool", "mousemove", str(frameRight - 4 - button - 2 - button // 2), str(titleMiddle),
                "click", "1"])

    def clickTitleBar(self):
        x, y, width, height = self.geometry()
        top = self.frameExtents()[2]
        self.x(["xdotool", "mousemove", str(x + width // 2), str(y - top // 2 - 1), "click", "1"])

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

    def pointerShows(self, x, y):
        """Whether the pointer shows when moved to (x, y) on the screen."""
        self.x(["xdotool", "mousemove", str(x), str(y)])
        time.sleep(0.3)
        return self.x([self.probe, "pointer"]).strip() == "visible"

    def hasIcon(self):
        """Whether the window carries an icon (_NET_WM_ICON)."""
        return self.x([self.probe, "icon", str(self.window)]).strip() != "none"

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
        self._stopServers()
        self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def _stopServers(self):
        for process in (self.openbox, self.xvfb):
            stop(process)


def stop(process):
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


westonConfig = """[core]
idle-time=0

[shell]
panel-position=none
background-color=0xff000000
animation=none
close-animation=none
startup-animation=none
focus-animation=none

[keyboard]
repeat-delay=660
repeat-rate=25

[output]
name=screen0
scale={scale}
"""


class WestonSession(Session):
    """The game as a native Wayland client of a nested weston: weston's X11
    backend shows its output as one window of the private Xvfb, which gives
    it a seat and keys by XTEST. desktopScale is the output's scale.

    The window is found in weston's scene graph (weston-debug); screenshots
    are of weston's output; coordinates are its pixels. Weston places new
    windows where it likes, and its idle blanking and animations are off."""

    kind = "wayland"
    placesWindows = False
    # weston's desktop shell; kiosk-shell.so puts every window in full screen.
    shell = "desktop-shell.so"

    def __init__(self, *args, repaintWindow=None, **kwargs):
        super().__init__(*args, **kwargs)
        # Milliseconds before its next frame that weston repaints; its own
        # choice (7) when None.
        self.repaintWindow = repaintWindow
        # weston's output in logical pixels, and in pixels.
        self.logicalSize = self.screenSize
        self.screenSize = (self.logicalSize[0] * self.desktopScale, self.logicalSize[1] * self.desktopScale)
        self.weston = None
        self.runtime = os.path.join(self.work, "runtime")
        os.mkdir(self.runtime, 0o700)

    def start(self):
        # A margin round weston's window, for the pointer to leave it.
        self._startXvfb((self.screenSize[0] + 64, self.screenSize[1] + 64))
        self.env = dict(os.environ, DISPLAY=self.display)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        self.socketName = f"pigment-wl-{self.displayNumber}"
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as f:
            text = westonConfig.format(scale=self.desktopScale)
            if self.repaintWindow is not None:
                text = text.replace("[core]\n", f"[core]\nrepaint-window={self.repaintWindow}\n", 1)
            f.write(text)
        # weston's systemd-notify module says READY=1 once its socket listens.
        notifyPath = os.path.join(self.runtime, "notify")
        notify = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        try:
            notify.bind(notifyPath)
            notify.settimeout(20)
            self.weston = subprocess.Popen(
                ["weston", "--backend=x11-backend.so", "--use-pixman", f"--socket={self.socketName}",
                 f"--width={self.logicalSize[0]}", f"--height={self.logicalSize[1]}", f"--config={config}",
                 "--modules=systemd-notify.so", "--debug", f"--shell={self.shell}"],
                env=dict(self.env, XDG_RUNTIME_DIR=self.runtime, NOTIFY_SOCKET=notifyPath),
                stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, start_new_session=True)
            try:
                message = notify.recv(256)
            except socket.timeout:
                message = b"nothing"
        finally:
            notify.close()
        expect(message == b"READY=1", f"weston did not start: it said {message!r}")
        # Mapped, not merely made: the pointer must cross into it to wake it.
        self.westonWindow = waitFor("weston's window", lambda: self.x(
            ["xdotool", "search", "--onlyvisible", "--class", "Weston"], check=False).split()[:1])[0]
        self.wakePointer()
        return self

    def wakePointer(self):
        """weston's X11 backend ignores the pointer until it has entered its
        window, and Xvfb starts it inside: out once, then back in."""
        width, height = self.screenSize
        self.x(["xdotool", "mousemove", str(width + 32), str(height + 32)])
        self.parkPointer()

    def parkPointer(self):
        """Keys go to weston's window while the X pointer is in it, and weston
        draws its cursor there: the far corner is the spot a picture covers last."""
        width, height = self.screenSize
        self.x(["xdotool", "mousemove", str(width - 1), str(height - 1)])

    def displayName(self):
        return self.socketName

    def stopDisplayServer(self):
        self.weston.terminate()
        self.weston.wait(timeout=20)

    def gameEnvironment(self):
        # A Wayland desktop with no X server for the game: SDL must pick Wayland itself.
        return f"-u DISPLAY WAYLAND_DISPLAY={self.socketName} XDG_RUNTIME_DIR={self.runtime}"

    def waylandEnvironment(self):
        return dict(self.env, WAYLAND_DISPLAY=self.socketName, XDG_RUNTIME_DIR=self.runtime)

    def sceneGraph(self):
        result = subprocess.run(["weston-debug", "scene-graph"], env=self.waylandEnvironment(),
                                capture_output=True, text=True, timeout=20)
        return result.stdout

    def toplevels(self):
        """The top-level windows weston shows: (pid, title, x, y, width, height),
        in its output's logical pixels."""
        found = []
        pattern = (r"role xdg_toplevel, PID (\d+),[^\n]*top-level window '(.*)' of [^\n]*\n"
                   r"\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")
        for pid, title, x0, y0, x1, y1 in re.findall(pattern, self.sceneGraph()):
            x0, y0, x1, y1 = map(int, (x0, y0, x1, y1))
            found.append((int(pid), title, x0, y0, x1 - x0, y1 - y0))
        return found

    def _gameToplevel(self):
        return next((t for t in self.toplevels() if t[0] == self.gamePid), None)

    def _findWindow(self):
        if not alive(self.gamePid):
            raise CheckFailed(f"the game ended before its window showed: {self.paneText()!r}")
        return "wayland" if self._gameToplevel() else None

    def windowExists(self):
        return self._gameToplevel() is not None

    def geometry(self):
        toplevel = self._gameToplevel()
        expect(toplevel is not None, "the game's window is not among weston's")
        return tuple(v * self.desktopScale for v in toplevel[2:])

    def windowTitles(self):
        toplevel = self._gameToplevel()
        return [toplevel[1]] if toplevel else []

    def shot(self, root=False):
        result = subprocess.run(["xwd", "-silent", "-id", self.westonWindow], env=self.env, capture_output=True,
                                timeout=20)
        if result.returncode != 0:
            raise CheckFailed(f"xwd failed: {result.stderr.decode().strip()}")
        output = Shot.fromXwd(result.stdout)
        return output if root else output.crop(*self.geometry())

    def withoutPointer(self, shot):
        """weston draws its pointer into its output, where it was parked: the
        few pixels of the arrow there are made black."""
        width, height = self.screenSize
        rows = list(shot.rows)
        corner = 8 * self.desktopScale
        for y in range(height - corner, height):
            rows[y] = rows[y][:3 * (width - corner)] + bytes(3 * corner)
        return Shot(shot.width, shot.height, rows)

    def clickTitleButton(self, fromRight):
        """Clicks a button of the title bar that libdecor draws above the
        window: their centres are 12 logical pixels above the picture and
        16 (close), 48 (maximise) and 81 (minimise) in from its right edge."""
        x, y, width, height = self.geometry()
        scale = self.desktopScale
        self.x(["xdotool", "mousemove", str(x + width - fromRight * scale), str(y - 12 * scale)])
        # weston and then libdecor, in the game's event pump, must have seen
        # the pointer arrive before the press counts as one on the button.
        time.sleep(0.5)
        self.x(["xdotool", "mousedown", "1", "sleep", "0.1", "mouseup", "1"])
        self.parkPointer()

    def closeRequest(self):
        self.clickTitleButton(16)

    def pointerShows(self, x, y):
        """Whether weston draws a pointer at (x, y) of its output, a spot
        where the screen is black for 16 pixels right and down without it."""
        self.x(["xdotool", "mousemove", str(x), str(y)])
        time.sleep(0.3)
        shot = self.shot(root=True).crop(x, y, 16, 16)
        self.parkPointer()
        return any(row != bytes(len(row)) for row in shot.rows)

    def clickMaximise(self):
        self.clickTitleButton(48)

    def clickTitleBar(self):
        self.clickTitleButton(160)

    def focus(self):
        # weston gives the keyboard to the window it maps last, and the X
        # pointer rests in weston's window.
        pass

    def _stopServers(self):
        stop(self.weston)
        super()._stopServers()
