#!/usr/bin/env python3
"""Acceptance checks of the Windows program (pigment-separation.exe) as a
player on Windows meets it, run under wine: its Win32 window on a private
Xvfb under openbox, real key events from xdotool, what the window shows read
back from screenshots, and the console it leaves read back by a Windows
helper that runs it.

    wine.py --program EXE --glyphs GLYPHDUMP.exe --console-probe PROBE.exe --check NAME [--artifacts DIR]

The wine environment (WINEPREFIX and the rest) comes from the caller, with a
wineserver kept warm there: scripts/test sets both up."""

import argparse
import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import acceptance  # noqa: E402
from acceptance import (briefingLines, expectFullScreen, expectOneLine, expectScaledMenu,  # noqa: E402
                        expectWindowed, goldenPicture, menuLines, titleColorStart, toMenu, toRun, waitForScreen,
                        waitForTitle, waitOrDump)
from harness import CheckFailed, Glyphs, Session, displayRange, expect, programTitle, runCheck, waitFor  # noqa: E402

wineVariables = ("WINEPREFIX", "WINEARCH", "WINEDEBUG", "WINEDLLOVERRIDES", "WINESERVER")


class WineSession(Session):
    """The game as a Windows program under wine, always under openbox: wine's
    windows wait seconds for a window manager that is not there."""

    kind = "wine"

    def __init__(self, program, consoleProbe, glyphs, artifacts, displays):
        super().__init__("wine", None, glyphs, artifacts, displays, windowManager=True)
        self.exe, self.consoleProbe = program, consoleProbe
        self.expectWindow = True
        self.consoleResult = os.path.join(self.work, "console.txt")

    def _startOpenbox(self):
        # No key bindings of openbox's own (its defaults close a window on
        # Alt+F4): the keys are the game's, as on Windows.
        config = os.path.join(self.work, "openbox.xml")
        with open(config, "w") as f:
            f.write('<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc">'
                    '<keyboard></keyboard></openbox_config>\n')
        self.openbox = subprocess.Popen(["openbox", "--config-file", config], env=self.env, stdout=self.log,
                                        stderr=self.log, start_new_session=True)
        waitFor("openbox to manage the screen",
                lambda: "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False))

    def gameEnvironment(self):
        inherited = " ".join(f"{name}='{os.environ[name]}'" for name in wineVariables if name in os.environ)
        return f"DISPLAY={self.display} {inherited}"

    def launch(self, redirect=None, before="", arguments=(), environment=None, probeConsole=False,
               window=True):
        """Starts the game with wine in the pane; with probeConsole the helper
        starts it and reads the console after it. The window, when there is
        one, has the keyboard focus; without window, none is waited for."""
        self.expectWindow = window
        if probeConsole:
            arguments = (self.consoleProbe, self.consoleResult, self.exe, *arguments)
        else:
            arguments = (self.exe, *arguments)
        super().launch(redirect=redirect, before=before, arguments=arguments, environment=environment)
        if window:
            self.focus()
        return self.window

    def close(self):
        # The game may be a process of its own beside the helper's.
        if self.windowExists():
            pid = self.x(["xdotool", "getwindowpid", str(self.window)], check=False).strip()
            if pid.isdigit():
                try:
                    os.kill(int(pid), 9)
                except OSError:
                    pass
        super().close()

    def _findWindow(self):
        return super()._findWindow() if self.expectWindow else "none"

    def windowExists(self):
        return self.expectWindow and super().windowExists()

    def closeRequest(self):
        # Through the window manager, as its close button does.
        self.x(["wmctrl", "-i", "-c", str(self.window)])

    def console(self):
        """What the helper read from the console after the game: a dict of
        its lines' words."""
        with open(self.consoleResult) as f:
            return {line.split()[0]: line.split()[1:] for line in f if line.strip()}


def waitForPicture(session, name, timeout=20):
    """Waits for the window to show one of the golden pictures exactly."""
    golden = goldenPicture(name)
    def shown():
        shot = session.shot()
        return shot if shot.rows == golden.rows else None
    return waitOrDump(session, f"the picture {name}.png", shown, timeout=timeout)


def checkWindow(session):
    """Client area 320 x 200, titled after the program file, centred (the
    frame centred on the screen, as Windows centres it), the title screen
    the golden picture at one of its colour steps."""
    session.launch()
    waitForTitle(session)
    x, y, width, height = session.geometry()
    expect((width, height) == (320, 200), f"client area {width} x {height}")
    expect(session.windowTitles() == [programTitle] * 2, f"window names: {session.windowTitles()}")
    left, right, top, bottom = session.frameExtents()
    frame = (x - left, y - top, width + left + right, height + top + bottom)
    centred = ((session.screenSize[0] - frame[2]) // 2, (session.screenSize[1] - frame[3]) // 2)
    # Windows' frame metrics and openbox's frame differ by a few pixels.
    expect(abs(frame[0] - centred[0]) <= 8 and abs(frame[1] - centred[1]) <= 16,
           f"frame at {frame[:2]}, centred would be {centred}")
    session.keep(waitForPicture(session, "title"), "title")


def checkMenu(session):
    """The menu and the refusal are the golden pictures; keys other than
    1 to 6 and Esc and the close request are ignored; the briefing follows 6."""
    session.launch()
    waitForTitle(session)
    session.key("space")
    session.keep(waitForPicture(session, "menu"), "menu")
    session.key("7", "q", "Up", "F1", "0", "space")
    session.closeRequest()
    session.key("3")
    session.keep(waitForPicture(session, "refusal"), "refusal")
    session.key("Escape")
    waitForScreen(session, "the menu again", menuLines)
    session.key("6")
    waitForScreen(session, "the briefing", briefingLines)
    expect(session.running(), "the program ended")


def checkFullScreen(session):
    """Alt+Enter gives a borderless window over the screen with the picture
    at the largest whole factor, centred on black, and Alt+Enter the
    320 x 200 window back with the same picture."""
    session.launch()
    menu = toMenu(session)
    expect(menu.rows == goldenPicture("menu").rows, "the menu differs from its golden picture")
    for _ in range(2):
        session.key("alt+Return")
        expectFullScreen(session, menu, "Alt+Enter")
        session.key("alt+Return")
        expectWindowed(session, menu, "Alt+Enter")
    expect(session.running(), "the program ended")


def checkScale(session):
    """--scale 3: 960 x 600, each pixel a 3 x 3 block; full screen (the same
    factor on 1024 x 768) and back."""
    expectScaledMenu(session, 3, ["--scale", "3"], fullScreen=True)


def checkHighDensity(session):
    """A monitor of 192 DPI (wine's LogPixels) gives 640 x 400, each pixel of
    the picture a 2 x 2 block; full screen and back keep to that."""
    key = r"HKCU\Control Panel\Desktop"

    def reg(*arguments):
        subprocess.run(["wine", "reg", *arguments], env=session.env, capture_output=True, timeout=60)
    reg("add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "192", "/f")
    try:
        expectScaledMenu(session, 2, fullScreen=True)
    finally:
        reg("delete", key, "/v", "LogPixels", "/f")


def checkScaleFits(session):
    """--scale 16 gives the largest scale whose window and frame fit the
    screen, with one line on standard error saying so."""
    output = os.path.join(session.work, "output")
    session.launch(redirect=output, arguments=["--scale", "16"])

    def titleShown():
        shot = session.shot()
        return (shot.width, shot.height) == (960, 600) and titleColorStart(session, shot.reduced(3)[0]) is not None
    waitOrDump(session, "the title screen at scale 3", titleShown, timeout=30,
               explain=lambda shot: f"geometry {session.geometry()}")
    session.key("Escape")
    session.key("Escape")
    expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")
    width, height = session.screenSize
    expectOneLine(output, f"{programTitle}: a window at --scale 16 would not fit the screen "
                          f"({width} x {height} usable); scale 3 is used\n")


def expectConsoleLeft(session, before):
    """The console after the game: 80 x 25 and no lines beyond, blank in the
    attribute it had when cleared, the cursor top-left, colour 7 on the
    background from before."""
    status = session.waitForExit()
    expect(status == 0, f"exit status {status}")
    expect(not session.windowExists(), "the window is still there after the program ended")
    console = session.console()
    expect(console["status"] == ["0"], f"the program's status {console['status']}")
    expect(console["buffer"] == ["80", "25"], f"console buffer {console['buffer']}")
    expect(console["window"] == ["0", "0", "79", "24"], f"console window {console['window']}")
    expect(console["cursor"] == ["0", "0"], f"cursor at {console['cursor']}")
    expect(console["nonblank"] == ["0"], f"{console['nonblank'][0]} cells not blank")
    expect(console["attribute"] == [f"{(before & 0xF0) | 7:02x}"], f"attribute {console['attribute']}")
    expect(console["cells"] == [f"{before:02x}"], f"cell attributes {console['cells']}")


# What the helper sets before the game: bright red on blue.
probeAttribute = 0x1C


def checkQuitMenu(session):
    """Esc in the menu: status 0, the console 80 x 25, blank, colour 7."""
    session.launch(probeConsole=True)
    toMenu(session)
    session.key("Escape")
    expectConsoleLeft(session, probeAttribute)


def checkQuitRun(session):
    """Esc during a run: the same way out."""
    session.launch(probeConsole=True)
    toRun(session)
    session.key("Escape")
    expectConsoleLeft(session, probeAttribute)


def paneShows(session, lines, offset):
    """A probe: the pane's text when it shows these lines {row: (column, text)}
    of the 40 x 25 grid, placed offset (rows, columns) from its top-left."""
    def probe():
        text = session.paneText().split("\n")
        for row, (column, want) in lines.items():
            at = row - 1 + offset[0]
            line = text[at] if at < len(text) else ""
            if line[column - 1 + offset[1]:column - 1 + offset[1] + len(want)] != want:
                return None
        return text
    return probe


def checkConsolePlay(session):
    """With no display for a window the game plays in the console, its grid
    centred on the 100 x 40 pane: the title, a key, the menu; Esc ends it
    with status 0."""
    session.launch(window=False, environment=session.gameEnvironment().replace(f"DISPLAY={session.display}",
                                                                                "-u DISPLAY"))
    offset = ((40 - 25) // 2, (100 - 40) // 2)
    try:
        waitFor("the title in the console", paneShows(session, {12: (4, acceptance.titleText),
                                                                14: (10, acceptance.prompt)}, offset), timeout=30)
        session.tmux("send-keys", "-t", "player", "x")
        waitFor("the menu in the console", paneShows(session, {row: (column, text) for row, (column, text, _)
                                                               in menuLines.items()}, offset))
    except CheckFailed as failure:
        raise CheckFailed(f"{failure}; the pane shows:\n{session.paneText()}") from None
    session.tmux("send-keys", "-t", "player", "Escape")
    expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")


def checkCommandLine(session):
    """--version, --help and a wrong command line as on Linux, with the
    program's name as Windows gives it (drive, folders and .exe cut off), and
    --help naming the monitor's scale."""
    def run(*arguments):
        result = subprocess.run(["wine", session.exe, *arguments], capture_output=True, text=True, timeout=60,
                                env=dict(session.env))
        return result.returncode, result.stdout.replace("\r\n", "\n"), \
            "".join(line for line in result.stderr.replace("\r\n", "\n").splitlines(keepends=True)
                    if "wine32" not in line and "multiarch" not in line and "i386" not in line)
    status, out, err = run("--version")
    expect(status == 0 and re.fullmatch(f"{programTitle} [0-9]+\\.[0-9]+\\.[0-9]+\n", out) and not err,
           f"--version: {status}, {out!r}, {err!r}")
    status, out, err = run("--help")
    expect(status == 0 and out.startswith(f"Usage: {programTitle} [--scale N]") and not err,
           f"--help: {status}, {out[:80]!r}, {err!r}")
    expect("monitor's scale (its DPI / 96" in out and "Xft.dpi" not in out, f"--help on the scale: {out!r}")
    status, out, err = run("--scale", "99")
    expect((status, out, err) == (2, "", f"{programTitle}: --scale needs a number from 1 to 16, not '99' "
                                         "(see --help)\n"), f"--scale 99: {status}, {out!r}, {err!r}")


checks = {
    "command-line": checkCommandLine,
    "window": checkWindow,
    "menu": checkMenu,
    "keys": acceptance.checkModifiersAndKeypad,
    "typed-ahead": acceptance.checkTypedAhead,
    "full-screen": checkFullScreen,
    "scale": checkScale,
    "high-density": checkHighDensity,
    "scale-fits": checkScaleFits,
    "aspect": acceptance.checkAspect,
    "start-full-screen": acceptance.checkStartFullScreen,
    "close": acceptance.checkClose,
    "quit-menu": checkQuitMenu,
    "quit-run": checkQuitRun,
    "quit-redirected": acceptance.checkQuitRedirected,
    "console-play": checkConsolePlay,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true", help="print the checks' names and stop")
    parser.add_argument("--program")
    parser.add_argument("--glyphs", help="the glyph dump program, a Windows one")
    parser.add_argument("--console-probe", dest="consoleProbe")
    parser.add_argument("--check", action="append", choices=sorted(checks), help="default: all")
    parser.add_argument("--artifacts", default="wine-artifacts")
    parser.add_argument("--displays", default=os.environ.get("PIGMENT_WINE_DISPLAYS", "87-92"),
                        help="X display numbers to choose a free one from")
    args = parser.parse_args()
    if args.list:
        print("\n".join(checks))
        return 0
    if not (args.program and args.glyphs and args.consoleProbe):
        parser.error("--program, --glyphs and --console-probe are needed to run checks")
    dump = subprocess.run(["wine", args.glyphs], capture_output=True, text=True, check=True, timeout=60).stdout
    glyphs = Glyphs(dump.replace("\r", ""))
    # SIGTERM (ctest's timeout) unwinds like a failure, so the servers go too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
    failed = 0
    for name in args.check or checks:
        session = WineSession(os.path.abspath(args.program), os.path.abspath(args.consoleProbe), glyphs,
                              os.path.join(os.path.abspath(args.artifacts), name),
                              displayRange(args.displays))
        failed += not runCheck(name, session, checks[name])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
