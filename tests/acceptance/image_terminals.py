#!/usr/bin/env python3
"""The real program as the picture in terminals that show images, with no
display given to it:

    image_terminals.py --program P --glyphs G --check xterm-sixel|kitty|kitty-pty [--artifacts DIR]

xterm-sixel: xterm started as a VT340 on a private Xvfb; its window's
screenshot shows the title and the menu equal to the golden pictures at the
whole factor the game chose, a run with its paper, and quitting gives the
terminal back. kitty: the same in a kitty window (OpenGL from Mesa's
software renderer), the colours exact. kitty-pty: the bytes the game writes
to a pseudo-terminal that answers as kitty does decode to the golden title
and menu."""

import argparse
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (CheckFailed, Glyphs, Session, Shot, displayRange, expect, gamePalette,  # noqa: E402
                     runCheck, waitFor)
from terminal_pty import KittyDecoder, PtyGame, placePicture  # noqa: E402
import acceptance  # noqa: E402
from acceptance import goldenPicture  # noqa: E402


def nearestIndexes(shot, tolerance):
    """Each pixel's game palette index where its colour is within tolerance of
    one (sixel carries colours in steps of 1 %), else -1."""
    lookup = {}
    rows = []
    for row in shot.rows:
        line = []
        for i in range(0, len(row), 3):
            rgb = row[i:i + 3]
            if rgb not in lookup:
                lookup[rgb] = next((k for k, c in enumerate(gamePalette)
                                    if all(abs(a - b) <= tolerance for a, b in zip(rgb, c))), -1)
            line.append(lookup[rgb])
        rows.append(line)
    return rows


class Picture:
    """A picture read back at 1:1 as game palette indexes, with text reading."""

    def __init__(self, shot, glyphs):
        self.shot, self.glyphs = shot, glyphs
        self.indexRows = nearestIndexes(shot, 3)
        exact = [bytes(b for i in line for b in gamePalette[max(i, 0)]) for line in self.indexRows]
        self.exact = Shot(shot.width, shot.height, exact)

    def text(self, shot, row):
        return self.glyphs.row(self.exact, row)

    def equals(self, name):
        return all(-1 not in line for line in self.indexRows) and self.exact.rows == goldenPicture(name).rows


class XtermSession(Session):
    """xterm as a VT340 with 256 colour registers on a private Xvfb, the game
    in it with no DISPLAY, a shell around it recording the exit status."""

    columns, lines = 120, 50
    border = 2

    def launch(self, redirect=None, before="", arguments=(), environment=None):
        self.statusFile = os.path.join(self.work, "status")
        script = os.path.join(self.work, "play.sh")
        with open(script, "w") as f:
            f.write(f"env -u DISPLAY -u WAYLAND_DISPLAY '{self.program}' 2>'{self.work}/stderr'\n"
                    f"echo $? >'{self.statusFile}.part' && mv '{self.statusFile}.part' '{self.statusFile}'\n"
                    "exec sleep 3600\n")
        self.xterm = subprocess.Popen(
            ["xterm", "-ti", "vt340", "-geometry", f"{self.columns}x{self.lines}+0+0",
             "-xrm", "XTerm*numColorRegisters: 256", "-xrm", "XTerm*maxGraphicSize: 1000x1000",
             "-xrm", f"XTerm*internalBorder: {self.border}", "-e", "sh", script],
            env=self.env, stdout=self.log, stderr=self.log, start_new_session=True)
        self.window = waitFor("xterm's window", lambda: (self.x(
            ["xdotool", "search", "--onlyvisible", "--pid", str(self.xterm.pid)], check=False).split() or [None])[0],
            timeout=30)
        return self.window

    def close(self):
        if getattr(self, "xterm", None) and self.xterm.poll() is None:
            os.killpg(self.xterm.pid, signal.SIGKILL)
            self.xterm.wait()
        super().close()

    def key(self, *keys, delay=40):
        # xterm takes no synthetic events: real ones, with its window focused.
        self.x(["xdotool", "windowfocus", "--sync", str(self.window)])
        self.x(["xdotool", "key", "--delay", str(delay), *keys])

    def picture(self, glyphs):
        """The game's picture in xterm's window, at the factor the game placed it."""
        shot = self.shot()
        # The text area is the window less its border; the game sees its pixels
        # as TIOCGWINSZ gives them, the border counted in.
        cellWidth, cellHeight = (shot.width - 2 * self.border) // self.columns, (shot.height - 2 * self.border) // self.lines
        factor, left, top = placePicture(self.columns, self.lines, self.columns * cellWidth + 2 * self.border,
                                         self.lines * cellHeight + 2 * self.border, keepLastRow=True)
        expect(factor >= 1, f"no whole factor fits {shot.width} x {shot.height}")
        # The X window's own border is in the shot too.
        outer = (shot.width - self.columns * cellWidth - 2 * self.border) // 2
        area = shot.crop(outer + self.border + left, outer + self.border + top, 320 * factor, 200 * factor)
        small, mixed = area.reduced(factor)
        return Picture(small, glyphs), mixed, factor


class KittySession(XtermSession):
    """kitty on a private Xvfb, drawing with Mesa's software OpenGL, the game
    in it with no DISPLAY; the text area at the window's top-left, no padding.
    The pty's size as the game sees it is written down before the game starts."""

    width, height = 1010, 660

    def launch(self, redirect=None, before="", arguments=(), environment=None):
        self.statusFile = os.path.join(self.work, "status")
        self.sizeFile = os.path.join(self.work, "winsize")
        script = os.path.join(self.work, "play.sh")
        with open(script, "w") as f:
            f.write("python3 -c 'import fcntl, struct, sys, termios; print(*struct.unpack(\"4H\", "
                    "fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8))))' "
                    f">'{self.sizeFile}.part' && mv '{self.sizeFile}.part' '{self.sizeFile}'\n"
                    f"env -u DISPLAY -u WAYLAND_DISPLAY '{self.program}' 2>'{self.work}/stderr'\n"
                    f"echo $? >'{self.statusFile}.part' && mv '{self.statusFile}.part' '{self.statusFile}'\n"
                    "exec sleep 3600\n")
        settings = [f"initial_window_width={self.width}", f"initial_window_height={self.height}",
                    "remember_window_size=no", "placement_strategy=top-left", "window_padding_width=0",
                    "enable_audio_bell=no", "font_family=DejaVu Sans Mono", "font_size=11"]
        home = os.path.join(self.work, "home")
        env = dict(self.env, LIBGL_ALWAYS_SOFTWARE="1", HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=self.work)
        self.xterm = subprocess.Popen(
            ["kitty", "--config", "NONE", *(a for o in settings for a in ("-o", o)), "sh", script],
            env=env, stdout=self.log, stderr=self.log, start_new_session=True)
        self.window = waitFor("kitty's window", lambda: (self.x(
            ["xdotool", "search", "--onlyvisible", "--pid", str(self.xterm.pid)], check=False).split() or [None])[0],
            timeout=60)
        columns, rows, pixelWidth, pixelHeight = (int(n) for n in waitFor(
            "the pty's size", lambda: open(self.sizeFile).read().split() if os.path.exists(self.sizeFile) else None))
        # TIOCGWINSZ's order: rows, columns, pixels across, pixels down.
        rows, columns = columns, rows
        self.placement = placePicture(columns, rows, pixelWidth, pixelHeight, keepLastRow=False)
        return self.window


def checkKitty(session, glyphs):
    session.launch()
    seen = {}

    def shows(name, wholeBlocks=False):
        def probe():
            shot = session.shot()
            factor, left, top = session.placement
            small, mixed = shot.crop(left, top, 320 * factor, 200 * factor).reduced(factor)
            seen["last"] = picture = Picture(small, glyphs)
            # On the way the picture may be part old, part new, but always in
            # whole blocks: a frame edit shown stretched over the image is not.
            if wholeBlocks and mixed is not None:
                seen["broken"] = f"a block at {mixed} is not one colour ({session.keep(shot, 'not-whole-blocks')})"
                return shot
            # kitty shows the palette's colours exactly.
            return shot if mixed is None and small.rows == goldenPicture(name).rows else None
        try:
            shot = waitFor(f"the golden {name}", probe, timeout=30, interval=0.05)
            expect("broken" not in seen, f"on the way to the {name}, {seen.get('broken')}")
            return shot
        except CheckFailed:
            if "broken" in seen:
                raise
            path = session.keep(session.shot(), name)
            raise CheckFailed(f"kitty never showed the golden {name} ({path}):\n"
                              + acceptance.screenDump(seen["last"], seen["last"].exact)) from None

    session.keep(shows("title"), "title")
    session.key("x")
    session.keep(shows("menu", wholeBlocks=True), "menu")
    session.key("Escape")
    expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")


def checkXtermSixel(session, glyphs):
    session.launch()
    seen = {}

    def shows(name, test):
        def probe():
            picture, mixed, factor = session.picture(glyphs)
            seen["last"] = picture
            return picture if mixed is None and test(picture) else None
        try:
            return waitFor(name, probe, timeout=30, interval=0.1)
        except CheckFailed:
            path = session.keep(session.shot(), name.replace(" ", "-"))
            raise CheckFailed(f"xterm never showed {name} ({path}):\n"
                              + acceptance.screenDump(seen["last"], seen["last"].exact)) from None

    # The title cycles its colours: wait for the moment of the golden picture.
    title = shows("the golden title", lambda p: p.equals("title"))
    session.keep(title.exact, "title")
    session.key("x")
    shows("the golden menu", lambda p: p.equals("menu"))
    session.key("6")
    shows("the briefing", lambda p: p.equals("briefing"))
    session.key("Return")
    run = shows("a run with its paper", lambda p: acceptance.readClock(p, p.exact) is not None
                and p.indexRows[100][160] == 15)
    session.keep(run.exact, "run")
    session.key("Escape")
    expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")


def checkKittyPty(program):
    with PtyGame(program, images="kitty") as game:
        decoder = KittyDecoder(game.placement())
        started = time.monotonic()

        def shows(name):
            while time.monotonic() - started < 60:
                for command in game.kittyCommands(0.1):
                    decoder.apply(command)
                    expect(not decoder.fault, decoder.fault)
                    if decoder.picture() == goldenPicture(name).rows:
                        return
            raise CheckFailed(f"the bytes never decoded to the golden {name}")
        shows("title")
        # A reply taken for a key would have ended the title: no screen goes out whole.
        end = time.monotonic() + 1
        while time.monotonic() < end:
            for keys, _ in game.kittyCommands(0.1):
                expect(keys.get(b"v") != b"600", "the title ended with no key typed")
        game.type(b"x")
        shows("menu")
        game.type(b"6")
        shows("briefing")
        # Any key ends the briefing; Esc then ends the run.
        game.type(b" ")
        game.type(b"\x1b")
        expect(game.wait() == 0, f"exit status {game.status}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--glyphs", required=True)
    parser.add_argument("--check", required=True, choices=["xterm-sixel", "kitty", "kitty-pty"])
    parser.add_argument("--artifacts", default="image-terminal-artifacts")
    parser.add_argument("--displays", default=os.environ.get("PIGMENT_ACCEPT_DISPLAYS", "93-96"))
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
    program = os.path.abspath(args.program)
    if args.check != "kitty-pty":
        glyphs = Glyphs(subprocess.run([args.glyphs], capture_output=True, text=True, check=True).stdout)
        kind, check = (KittySession, checkKitty) if args.check == "kitty" else (XtermSession, checkXtermSixel)
        session = kind(program, None, glyphs, os.path.join(os.path.abspath(args.artifacts), args.check),
                       displayRange(args.displays))
        return 0 if runCheck(args.check, session, lambda s: check(s, glyphs)) else 1
    began = time.monotonic()
    try:
        checkKittyPty(program)
    except CheckFailed as failure:
        print(f"FAIL {args.check}: {failure}", flush=True)
        return 1
    print(f"PASS {args.check} ({time.monotonic() - began:.1f} s)", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
