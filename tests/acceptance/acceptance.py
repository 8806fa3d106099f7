#!/usr/bin/env python3
"""Acceptance checks of pigment-separation as a player meets it: the real
program in a tmux pane, its SDL2 window on a private Xvfb, real key events
from xdotool, and what the window shows read back from screenshots.

    acceptance.py --program P --probe X --glyphs G --check NAME [--artifacts DIR] [--wayland]

Each check starts its own X server (so lock keys and screen-saver settings
of one check cannot leak into the next) and stops everything it started.
With --wayland the checks that apply run with the game as a native Wayland
client of a nested weston, started inside that X server."""

import argparse
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (CheckFailed, Glyphs, Session, Shot, WestonSession, defaultScreenSize,  # noqa: E402
                     displayRange, expect, programTitle, runCheck, waitFor)

goldenDirectory = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")

titleText = "ULTIMATE PAPER PIGMENT SEPARATION"
prompt = "PRESS ANY KEY TO START"

menuLines = {
    6: (6, "THIS IS A POWERFUL AND ACCURATE", 15),
    7: (8, "CHROMATOGRAPHY SIMULATION.", 15),
    8: (7, "CHOOSE FROM SEVERAL DIFFERENT", 15),
    9: (4, "ANALYTES AND 'GO GET THAT PIGMENT'", 15),
    10: (10, "PRESS RELEVANT NUMBER.", 15),
    12: (14, "1 BLACK MARKER", 6),
    13: (14, "2 ALIZARIN", 7),
    14: (14, "3 QUINACRIDONE", 8),
    15: (14, "4 GAMBOGE", 9),
    16: (14, "5 INDIGO DYE", 10),
    17: (14, "6 CHLOROPHYLL", 11),
    19: (12, "(PRESS ESC TO QUIT)", 15),
}


def refusalLines(name, column):
    return {10: (3, "YOU DO NOT YET HAVE THE SKILL TO USE", 15), 11: (column, name, 7)}


briefingLines = {
    10: (3, "YOU HAVE THE SKILL AND EQUIPMENT FOR", 15),
    11: (16, "CHLOROPHYLL", 7),
    13: (4, "DURING THE GAME, PRESS 'P' TO PAUSE", 15),
    14: (14, "OR ESC TO QUIT.", 15),
    16: (10, prompt, 14),
}


def countLines(text, column):
    return {13: (column, text, 15)}


# --- reading screens --------------------------------------------------------

def screenDump(session, shot):
    return "\n".join(f"{row:2d}|{session.text(shot, row)[0]}|" for row in range(1, 26))


def mismatches(session, shot, lines):
    """Differences between a screenshot and a screen of text lines
    {row: (column, text, colour)} on black; empty when it matches."""
    found = []
    for row in range(1, 26):
        text, colours = session.text(shot, row)
        column, want, colour = lines.get(row, (1, "", None))
        wanted = (" " * (column - 1) + want).ljust(40)
        if text != wanted:
            found.append(f"row {row}: {text.rstrip()!r}, expected {wanted.rstrip()!r}")
            continue
        wrong = {colours[i] for i, c in enumerate(wanted) if c != " " and colours[i] != colour}
        if wrong:
            found.append(f"row {row}: colours {sorted(wrong)}, expected {colour}")
    return found


def showsScreen(session, lines):
    """A probe for waitFor: the current screenshot when it shows these lines."""
    def probe():
        shot = session.shot()
        return shot if not mismatches(session, shot, lines) else None
    return probe


def waitOrDump(session, what, probe, timeout=20, interval=0.05, root=False, explain=None):
    """Waits for probe as waitFor does; on a timeout keeps the screenshot (of
    the window, or of the whole screen) and says what it shows."""
    try:
        return waitFor(what, probe, timeout=timeout, interval=interval)
    except CheckFailed as failure:
        shot = session.shot(root=root)
        path = session.keep(shot, re.sub(r"[^A-Za-z0-9.]+", "-", what))
        detail = explain(shot) if explain else screenDump(session, shot)
        raise CheckFailed(f"{failure}; the {'screen' if root else 'window'} shows ({path}):\n{detail}") from None


def waitForScreen(session, what, lines, timeout=20):
    return waitOrDump(session, what, showsScreen(session, lines), timeout=timeout,
                      explain=lambda shot: screenDump(session, shot) + "\n"
                      + "\n".join(mismatches(session, shot, lines)))


def titleColorStart(session, shot, midPass=False):
    """The colour start s of a title screenshot, or None when the screenshot is
    no title whose letters, prompt and credit line follow the colour rule for
    one single s. With midPass a title caught by a refresh in the middle of a
    pass is taken too, as each letter is an operation of its own: the letters
    up to some point in s, the rest and the prompt still in the s before."""
    letters, colours = session.text(shot, 12)
    if letters != (" " * 3 + titleText).ljust(40):
        return None
    starts = [(colours[p + 2] - 1 + p - 1) % 14 + 1 for p in range(1, 34) if titleText[p - 1] != " "]
    s, before = starts[0], (starts[0] - 2) % 14 + 1
    rest = set(starts[next((i for i, start in enumerate(starts) if start != s), len(starts)):])
    if rest and not (midPass and rest == {before}):
        return None
    promptStarts = {before} if rest else {s, before} if midPass else {s}
    promptText, promptColours = session.text(shot, 14)
    if promptText != (" " * 9 + prompt).ljust(40):
        return None
    if {promptColours[c] for c in range(9, 31) if promptText[c] != " "} not in [{(t - 33) % 14 + 1} for t in promptStarts]:
        return None
    credit, creditColours = session.text(shot, 25)
    used = [c for c in range(40) if credit[c] != " "]
    if not used or used[0] < 10 or used[-1] > 30 or {creditColours[c] for c in used} != {15}:
        return None
    if any(session.text(shot, row)[0].strip() for row in range(1, 25) if row not in (12, 14)):
        return None
    return s


def waitForTitle(session, timeout=30):
    return waitOrDump(session, "the title screen", lambda: titleColorStart(session, session.shot()),
                      timeout=timeout)


def titleKeepsRunning(session, seconds=1.5):
    """Fails unless the title stays up and keeps moving for a while; a key
    that the window took would end it within a frame."""
    seen = set()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline or len(seen) < 2:
        shot = session.shot()
        letters = session.text(shot, 12)[0]
        expect(letters.strip() == titleText, "the title screen ended:\n" + screenDump(session, shot))
        s = titleColorStart(session, shot)
        if s is not None:
            seen.add(s)
        expect(time.monotonic() < deadline + 10, "the title's colours stopped moving")


def toMenu(session):
    waitForTitle(session)
    session.key("space")
    return waitForScreen(session, "the menu", menuLines)


def readClock(session, shot):
    # The paper may show to the right of the line.
    match = re.match(r"TIME (\d+):(\d\d) ", session.text(shot, 25)[0])
    return int(match.group(1)) * 60 + int(match.group(2)) if match else None


def waitForClock(session, what="the clock line of the run", minimum=0, timeout=20):
    """Waits for the clock line to show at least minimum seconds; gives them."""
    def probe():
        seconds = readClock(session, session.shot())
        return seconds if seconds is not None and seconds >= minimum else None
    return waitOrDump(session, what, probe, timeout=timeout)


def toRun(session):
    toMenu(session)
    session.key("6")
    waitForScreen(session, "the briefing", briefingLines)
    session.key("Return")
    waitForScreen(session, "READY...", countLines("READY...", 17))
    return waitForClock(session)


def expectConsoleRestored(session):
    """After quitting: window gone, status 0, the pane blank but for the marker
    the shell printed after the game, top-left and in the terminal's own
    colours (the nearest a terminal has to colour 7), what it showed before
    still in its history."""
    expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")
    expect(not session.windowExists(), "the window is still there after the program ended")
    waitFor("the marker in the pane", lambda: "MARK" in session.paneText())
    lines = session.paneText(escapes=True).split("\n")
    plain = [re.sub(r"\x1b\[[0-9;]*m", "", line).rstrip() for line in lines]
    expect(plain[0] == "MARK", f"first line of the pane: {lines[0]!r}")
    expect(not any(plain[1:]), "the pane is not blank:\n" + "\n".join(plain))
    codes = ";".join(re.findall(r"\x1b\[([0-9;]*)m", lines[0].split("MARK")[0])).split(";")
    expect(not any(re.fullmatch(r"3[0-8]|9[0-7]", c) for c in codes),
           f"the marker is not in the terminal's own colours: {lines[0]!r}")
    expect("EARLIER OUTPUT" in session.tmux("capture-pane", "-p", "-S", "-", "-t", "player"),
           "the pane's history is wiped")
    expect(session.paneCursor() == (4, 0), f"cursor after the marker at {session.paneCursor()}")


# --- the checks ---------------------------------------------------------------

def checkWindow(session):
    """Client area 320 x 200, titled after the program, centred on the screen
    (on Wayland the compositor places it; an X server beside it is not taken
    when SDL_VIDEODRIVER asks for Wayland)."""
    if session.kind == "wayland":
        session.launch(environment=session.gameEnvironment().replace("-u DISPLAY", f"DISPLAY={session.display}")
                       + " SDL_VIDEODRIVER=wayland")
    else:
        session.launch()
    waitForTitle(session)
    x, y, width, height = session.geometry()
    expect((width, height) == (320, 200), f"client area {width} x {height}")
    if session.placesWindows:
        expected = ((session.screenSize[0] - 320) // 2, (session.screenSize[1] - 200) // 2)
        expect((x, y) == expected, f"client area at {(x, y)}, centred would be {expected}")
        expect(session.windowTitles() == [programTitle] * 2, f"window names: {session.windowTitles()}")
    else:
        expect(session.windowTitles() == [programTitle], f"window title: {session.windowTitles()}")
        onX = session.x(["xdotool", "search", "--name", f"^{programTitle}$"], check=False).split()
        expect(not onX, f"the game opened an X window as well: {onX}")


def checkTitle(session):
    """Letters from column 4 in the colour rule for one s, prompt in the colour
    of letter 33, credit line in 15; a few moments later s has changed."""
    session.launch()
    first = waitForTitle(session)
    session.keep(session.shot(), "title")
    waitFor("the title's colours to move on",
            lambda: titleColorStart(session, session.shot()) not in (None, first), timeout=10)


def checkWholeFrames(session):
    """Every screenshot of the title shows one whole frame of it (or one cut
    between two letters of a pass), and the frames move on with the title's
    clock (a colour step every 25 ms): no buffer the compositor held shows
    rows, or a whole frame, left from before.
    (An X11 window is put in several requests, so there a screenshot may
    fall between them.)"""
    session.launch()
    waitForTitle(session)
    seen = []
    for count in range(60):
        taken = time.monotonic()
        shot = session.shot()
        taken = (taken + time.monotonic()) / 2
        step = titleColorStart(session, shot, midPass=True)
        if step is None:
            path = session.keep(shot, "mixed-frame")
            raise CheckFailed(f"screenshot {count + 1} mixes frames ({path}):\n{screenDump(session, shot)}")
        seen.append((taken, step))
    # Between two screenshots the step moves on by about the time over 25 ms;
    # the picture may lag the game by a few steps (a compositor frame and a
    # display cycle or two).
    for (before, first), (after, second) in zip(seen, seen[1:]):
        if after - before > 0.15:
            continue
        moved, expected = (second - first) % 14, (after - before) / 0.025
        expect(expected - 3.5 <= moved <= expected + 3.5,
               f"the title went from step {first} to {second} in {(after - before) * 1000:.0f} ms: {seen}")
    expect(len({step for _, step in seen}) > 5, f"the title's colours hardly moved: {seen}")


def checkMenu(session):
    """Menu texts and colours; "7", a letter, an arrow and the close button are
    ignored; "3" refuses, any key returns; "6" briefs, any key counts down."""
    session.launch()
    menu = toMenu(session)
    session.keep(menu, "menu")
    session.key("7", "q", "Up", "F1", "0", "space")
    session.closeRequest()
    # Keys are taken in order: when "3" is answered, the ones before it were
    # read and dropped, or the refusal would not be what is on the screen now.
    session.key("3")
    session.keep(waitForScreen(session, "the refusal", refusalLines("QUINACRIDONE", 15)), "refusal")
    session.key("Escape")
    waitForScreen(session, "the menu again", menuLines)
    session.key("6")
    session.keep(waitForScreen(session, "the briefing", briefingLines), "briefing")
    session.key("Escape")
    waitForScreen(session, "the count-down", countLines("READY...", 17))
    expect(session.running(), "Esc on the briefing ended the program")


def checkRun(session):
    """Count-down, paper, arcs and score lines over time, a clock that counts."""
    session.launch()
    toMenu(session)
    session.key("6")
    waitForScreen(session, "the briefing", briefingLines)
    session.key("x")
    for text, column in (("READY...", 17), ("SET...", 18), ("GO!", 20)):
        waitForScreen(session, text, countLines(text, column))

    def paperShown():
        shot = session.shot()
        return shot if shot.index(160, 150) == 15 and shot.index(100, 100) == 15 else None
    paper = waitFor("the paper", paperShown)
    session.keep(paper, "paper")
    column = [paper.index(160, y) for y in range(200)]
    expect(all(c == 15 for y, c in enumerate(column) if not 90 <= y <= 110),
           f"the paper does not fill x = 160 from top to bottom: {column}")
    row = [paper.index(x, 100) for x in range(320)]
    expect(row[39] == 0 and row[281] == 0 and all(c == 15 for c in row[40:60] + row[261:281]),
           f"the paper's row 100 does not run from x = 40 to 280: {row}")
    expect(paper.index(300, 10) == 0 and paper.index(300, 190) == 0, "the paper's corners are not black")

    def scoreLines(shot):
        first, second = session.text(shot, 1)[0], session.text(shot, 2)[0]
        match = re.match(r"SCORE (\d+) ", first)
        return int(match.group(1)) if match and second.startswith("HIGH  0 ") else None
    score = waitFor("the score lines", lambda: scoreLines(session.shot()))
    clock = waitFor("the clock line", lambda: readClock(session, session.shot()) is not None)
    start = readClock(session, session.shot())
    waitFor("the clock to count two seconds",
            lambda: (readClock(session, session.shot()) or 0) >= start + 2, timeout=10)

    def arcShown():
        shot = session.shot()
        return shot if any(0 < shot.index(x, y) < 15 for y in range(20, 180) for x in range(60, 260)) else None
    session.keep(waitFor("an arc on the paper", arcShown, timeout=45, interval=0.25), "arc")
    waitFor("the score to rise", lambda: (scoreLines(session.shot()) or 0) > score, timeout=45, interval=0.25)
    del clock


def checkPause(session):
    """P shows PAUSED and stops the clock; Esc while paused does nothing; P
    again goes on; Esc after resuming quits."""
    session.launch()
    start = toRun(session)
    waitFor("a second of run time", lambda: (readClock(session, session.shot()) or 0) > start, timeout=10)
    session.key("p")
    paused = waitFor("PAUSED", lambda: (lambda s: s if session.text(s, 24)[0].startswith("PAUSED ") else None)(
        session.shot()))
    stopped = readClock(session, paused)
    session.key("Escape")
    deadline = time.monotonic() + 2.5
    while time.monotonic() < deadline:
        shot = session.shot()
        expect(session.running(), "Esc while paused ended the program")
        expect(session.text(shot, 24)[0].startswith("PAUSED "), "PAUSED went away by itself")
        expect(readClock(session, shot) == stopped, f"the clock moved while paused: {readClock(session, shot)}")
    session.key("shift+p")
    resumed = waitFor("PAUSED to go", lambda: (lambda s: s if not session.text(s, 24)[0][:7].strip() else None)(
        session.shot()))
    expect(readClock(session, resumed) in (stopped, stopped + 1), "the clock jumped over the pause")
    waitFor("the clock to go on", lambda: (readClock(session, session.shot()) or 0) > stopped + 1, timeout=10)
    session.key("Escape")
    expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")


def checkQuitMenu(session):
    """Esc on the menu: window gone, status 0, blank console, colour 7."""
    session.launch(before="\\033[31mEARLIER OUTPUT\\n")
    toMenu(session)
    session.key("Escape")
    expectConsoleRestored(session)


def checkQuitRun(session):
    """Esc during a run: the same way out."""
    session.launch(before="\\033[31mEARLIER OUTPUT\\n")
    toRun(session)
    session.key("Escape")
    expectConsoleRestored(session)


def checkQuitRedirected(session):
    """With its output going to a file, the program writes nothing there."""
    output = os.path.join(session.work, "output")
    session.launch(redirect=output)
    toMenu(session)
    session.key("Escape")
    expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")
    size = os.path.getsize(output)
    with open(output, "rb") as f:
        expect(size == 0, f"{size} bytes written to the redirected output: {f.read(200)!r}")


def checkClose(session):
    """The close request is a key that ends the title and closes nothing;
    without a window manager Alt+F4 adds nothing."""
    session.launch()
    waitForTitle(session)
    session.key("alt+F4")
    titleKeepsRunning(session)
    session.closeRequest()
    waitForScreen(session, "the menu after the close request", menuLines)
    expect(session.windowExists() and session.running(), "the close request closed the window")


def checkFullScreen(session):
    """Alt+Enter and the maximise button go full screen, scaled by a whole
    factor and centred; Alt+Enter comes back; the picture survives; keys
    still arrive after a click on the title bar."""
    session.launch()
    session.focus()
    menu = toMenu(session)

    session.key("alt+Return")
    expectFullScreen(session, menu, "Alt+Enter")
    expect(not session.pointerShows(4, 4), "the pointer shows over the full-screen picture")
    session.key("alt+Return")
    expectWindowed(session, menu, "Alt+Enter")
    x, y, width, height = session.geometry()
    expect(session.pointerShows(x + 4, y + 4), "the pointer does not show over the window after full screen")

    session.clickMaximise()
    expectFullScreen(session, menu, "the maximise button")
    session.key("alt+Return")
    expectWindowed(session, menu, "Alt+Enter")

    # A click on the title bar keeps the keyboard with the game, in full screen too.
    session.clickTitleBar()
    session.key("alt+Return")
    expectFullScreen(session, menu, "a click on the title bar and Alt+Enter")
    session.key("alt+Return")
    expectWindowed(session, menu, "Alt+Enter")
    expect(session.running(), "the program ended")


def fullScreenShows(session, picture, aspect="1:1"):
    """A probe: the whole screen when it shows the picture scaled by the
    largest whole factor that fits, centred on black."""
    width, height = session.screenSize
    pictureHeight = 200 if aspect == "1:1" else 240
    factor = min(width // 320, height // pictureHeight)
    expected = picture.scaled(factor, aspect)
    left, top = (width - expected.width) // 2, (height - expected.height) // 2

    def probe():
        root = session.withoutPointer(session.shot(root=True))
        inside = root.crop(left, top, expected.width, expected.height)
        black = bytes(3 * width)
        bars = all(root.rows[y] == black for y in list(range(top)) + list(range(top + expected.height, root.height)))
        sides = all(row[:3 * left] == black[:3 * left] and row[3 * (left + expected.width):] == black[:3 * left]
                    for row in root.rows[top:top + expected.height])
        return root if inside.rows == expected.rows and bars and sides else None
    return probe


def expectFullScreen(session, picture, how, aspect="1:1"):
    shown = waitOrDump(session, f"full screen after {how}", fullScreenShows(session, picture, aspect), timeout=15,
                       interval=0.3, root=True, explain=lambda shot: f"geometry {session.geometry()}")
    session.keep(shown, "full-screen")


def expectWindowed(session, picture, how):
    """The 320 x 200 window again, showing the picture at 1:1."""
    waitOrDump(session, f"the 320 x 200 window after {how}",
               lambda: session.geometry()[2:] == (320, 200) and session.shot().rows == picture.rows, timeout=15,
               interval=0.3)


def checkStartFullScreen(session):
    """--full-screen starts in full screen, and Alt+Enter gives the window."""
    session.launch(arguments=["--full-screen"])
    session.focus()
    menu = goldenPicture("menu")
    screen = session.screenSize
    waitFor("the window to fill the screen", lambda: session.geometry()[2:] == screen, timeout=20, interval=0.2)
    session.key("space")
    expectFullScreen(session, menu, "--full-screen")
    session.key("alt+Return")
    expectWindowed(session, menu, "Alt+Enter")


def goldenPicture(name):
    """One of the pictures the replay tool makes of the game's screens, at 1:1."""
    return Shot.fromIndexedPng(os.path.join(goldenDirectory, f"{name}.png"))


def expectScaledMenu(session, factor, arguments=(), fullScreen=False):
    """The window is 320 x 200 times factor, every factor x factor block of it
    one colour, and the menu in it the menu's picture at 1:1; with fullScreen,
    Alt+Enter goes to full screen, enlarged by the largest whole factor of the
    screen's pixels, and back to that size."""
    session.launch(arguments=arguments)
    session.focus()
    menu = goldenPicture("menu")
    waitOrDump(session, "the title screen", lambda: titleColorStart(session, session.shot().reduced(factor)[0]),
               timeout=30)
    session.key("space")

    def menuShown():
        shot = session.shot()
        small, mixed = shot.reduced(factor)
        return shot if (shot.width, shot.height) == (320 * factor, 200 * factor) and mixed is None and \
            small.rows == menu.rows else None

    def explain(shot):
        small, mixed = shot.reduced(factor)
        differing = [y for y in range(min(small.height, 200)) if small.rows[y] != menu.rows[y]]
        return (f"window {shot.width} x {shot.height}, first block of two colours at {mixed}, rows unlike the "
                f"menu's picture: {differing[:10]}\n" + screenDump(session, small))
    session.keep(waitOrDump(session, f"the menu at scale {factor}", menuShown, explain=explain), "menu-scaled")
    x, y, width, height = session.geometry()
    expect((width, height) == (320 * factor, 200 * factor), f"client area {width} x {height}")
    if session.placesWindows and not session.windowManager:
        expected = ((session.screenSize[0] - width) // 2, (session.screenSize[1] - height) // 2)
        expect((x, y) == expected, f"client area at {(x, y)}, centred would be {expected}")
    if fullScreen:
        session.key("alt+Return")
        expectFullScreen(session, menu, "Alt+Enter")
        session.key("alt+Return")
        waitOrDump(session, f"the menu at scale {factor} after Alt+Enter", menuShown, explain=explain)
    session.key("Escape")
    expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")


def checkHighDensity(session):
    """On a 2 x desktop (Xft.dpi 192, or a Wayland output of scale 2) the
    window is 640 x 400, each pixel of the picture a 2 x 2 block; full screen
    and back keep to that."""
    expectScaledMenu(session, 2, fullScreen=True)


def checkScaleOption(session):
    """--scale 3 gives 960 x 600, over the desktop's own scale of 2."""
    expectScaledMenu(session, 3, ["--scale", "3"])


def checkBorderDrag(session):
    """A border dragged outwards (libdecor's, on Wayland) springs back: with
    --scale 3 on a 2 x output the window stays 960 x 600 pixels, 480 x 300 of
    the compositor's units, and shows the menu as before."""
    session.launch(arguments=["--scale", "3"])
    menu = goldenPicture("menu")
    waitOrDump(session, "the title screen", lambda: titleColorStart(session, session.shot().reduced(3)[0]),
               timeout=30)
    session.key("space")
    waitOrDump(session, "the menu", lambda: session.shot().reduced(3)[0].rows == menu.rows)
    x, y, width, height = session.geometry()
    scale = session.desktopScale
    # Just outside the bottom right corner, where the border's shadow takes the pointer.
    corner = (x + width + 2 * scale, y + height + 2 * scale)
    session.x(["xdotool", "mousemove", *map(str, corner), "mousedown", "1"])
    for step in range(10, 90, 10):
        session.x(["xdotool", "mousemove", str(corner[0] + step * scale), str(corner[1] + step * scale)])
        time.sleep(0.05)
    session.x(["xdotool", "mouseup", "1"])
    session.parkPointer()

    def sprungBack():
        shot = session.shot()
        small, mixed = shot.reduced(3)
        return session.geometry()[2:] == (960, 600) and mixed is None and small.rows == menu.rows
    waitOrDump(session, "the window at 960 x 600 with the menu after the drag", sprungBack,
               explain=lambda shot: f"geometry {session.geometry()}")
    session.key("Escape")
    expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")


def checkModifiersAndKeypad(session):
    """Shift, Ctrl and Caps Lock alone leave the title; keypad digits choose
    analytes with Num Lock on and do nothing with it off."""
    session.launch()
    waitForTitle(session)
    shift, control, capsLock, numLock = 50, 37, 66, 77
    keypad3, keypad6 = 89, 85
    session.keyCodes(("down", shift), ("up", shift), ("down", control), ("up", control),
                     ("key", capsLock), ("key", capsLock))
    titleKeepsRunning(session)
    expect(not session.locks()["Caps Lock"], "Caps Lock stayed on")
    session.key("space")
    waitForScreen(session, "the menu", menuLines)
    if not session.locks()["Num Lock"]:
        session.keyCodes(("key", numLock))
    expect(session.locks()["Num Lock"], "Num Lock did not come on")
    session.keyCodes(("key", keypad3))
    waitForScreen(session, "the refusal after keypad 3", refusalLines("QUINACRIDONE", 15))
    session.key("space")
    waitForScreen(session, "the menu again", menuLines)
    session.keyCodes(("key", numLock))
    expect(not session.locks()["Num Lock"], "Num Lock did not go off")
    # Were keypad 6 or 3 taken, "4" would not be what answers.
    session.keyCodes(("key", keypad6), ("key", keypad3))
    session.key("4")
    waitForScreen(session, "the refusal for 4 after the keypad", refusalLines("GAMBOGE", 18))


def checkTypedAhead(session):
    """Keys typed while the game is busy wait their turn."""
    session.launch()
    toMenu(session)
    # A second key at once: the briefing's wait finds it and the run starts.
    session.key("6", "Return", delay=0)
    waitForScreen(session, "the count-down with no further key", countLines("READY...", 17))
    # A P typed during the count-down pauses the run after its first arc.
    session.key("p")
    waitFor("PAUSED after the count-down", lambda: session.text(session.shot(), 24)[0].startswith("PAUSED "),
            timeout=20)
    session.key("5", "5", delay=0)
    expect(session.running(), "the program ended")


def checkSaverAndDecorations(session):
    """Under openbox: the screen saver is off while the window exists and on
    again after; a title bar with minimise, maximise and close; a border
    dragged outwards leaves the window at 320 x 200 all along the drag (a
    window that sprang back would be configured larger on the way)."""
    session.x(["xset", "s", "2", "0"])
    waitFor("the screen saver to come on with no program", lambda: session.saverState() == "on", timeout=15)
    session.launch()
    waitForTitle(session)
    session.focus()
    session.key("shift")
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        state = session.saverState()
        expect(state != "on", "the screen saver came on while the window was open")
        time.sleep(0.2)

    out = session.x(["xprop", "-id", str(session.window), "_NET_WM_ALLOWED_ACTIONS", "WM_NORMAL_HINTS"])
    for action in ("MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "CLOSE"):
        expect(f"_NET_WM_ACTION_{action}" in out, f"no {action} among the window's actions:\n{out}")
    left, right, top, bottom = session.frameExtents()
    expect(top > max(left, right, bottom), f"no title bar: frame extents {left, right, top, bottom}")
    x, y, width, height = session.geometry()
    frameLeft, frameTop = x - left, y - top
    frameWidth = width + left + right
    expect(abs(frameLeft - (session.screenSize[0] - frameWidth) // 2) <= 1, f"the frame is not centred: x = {frameLeft}")
    # Drag the frame's bottom right corner outwards in steps, watching every
    # size the window is given meanwhile.
    corner = (x + width + right - 1, y + height + bottom - 1)
    watcher = subprocess.Popen([session.probe, "sizes", str(session.window), "3000"], env=session.env,
                               stdout=subprocess.PIPE, text=True)
    try:
        expect(watcher.stdout.readline().strip() == "listening", "the size watcher did not start")
        session.x(["xdotool", "mousemove", *map(str, corner), "mousedown", "1"])
        for step in range(10, 90, 10):
            session.x(["xdotool", "mousemove", str(corner[0] + step), str(corner[1] + step)])
            time.sleep(0.05)
            expect(session.geometry()[2:] == (320, 200), f"the border drag resized the window: {session.geometry()}")
        session.x(["xdotool", "mouseup", "1"])
        sizes = watcher.communicate(timeout=10)[0].split("\n")
    finally:
        watcher.kill()
        watcher.wait()
    resized = [size for size in sizes if size and size != "320 200"]
    expect(not resized, f"the window was configured to other sizes during the drag: {resized}")
    expect(session.geometry()[2:] == (320, 200), f"dragging the border resized the window: {session.geometry()}")

    session.key("space")
    waitForScreen(session, "the menu", menuLines)
    session.key("Escape")
    expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")
    waitFor("the screen saver to come on after the program", lambda: session.saverState() == "on", timeout=15)


def expectDisplayLost(session, output):
    """Status 1 and one line on standard error, where Xlib's own way out
    aborted (exit() from the display thread, with its std::thread joinable)."""
    status = session.waitForExit()
    with open(output, errors="replace") as f:
        text = f.read()
    expect(status == 1, f"exit status {status}, standard error {text!r}")
    expect(text == f"{programTitle}: the display {session.displayName()} was lost\n", f"standard error {text!r}")


def checkDisplayLost(session):
    """The X server drops the game's connection (XKillClient): it ends with status 1."""
    output = os.path.join(session.work, "output")
    session.launch(redirect=output)
    waitForTitle(session)
    session.x(["xdotool", "windowkill", str(session.window)])
    expectDisplayLost(session, output)


def checkServerLost(session):
    """The X server (on Wayland, the compositor) ends under the game: the same way out."""
    output = os.path.join(session.work, "output")
    session.launch(redirect=output)
    waitForTitle(session)
    session.stopDisplayServer()
    expectDisplayLost(session, output)


def checkServerLostStandardErrorClosed(session):
    """The same with standard error closed: the display's connection would
    take its descriptor, and the line about the lost display go into the dead
    connection, a SIGPIPE (141). Status 1, and nothing on standard output."""
    output = os.path.join(session.work, "output")
    session.launch(redirect=output, closing="2")
    waitForTitle(session)
    session.stopDisplayServer()
    status = session.waitForExit()
    with open(output, errors="replace") as f:
        text = f.read()
    expect(status == 1, f"exit status {status}, standard output {text!r}")
    expect(text == "", f"standard output {text!r}")


def expectOneLine(output, line):
    with open(output, errors="replace") as f:
        text = f.read()
    expect(text == line, f"standard error {text!r}, expected {line!r}")


def checkScaleFits(session):
    """--scale 16 on a small screen gives the largest scale whose window, and
    on X11 its frame, fits the area the window manager leaves, with one line
    on standard error saying so; on X11 the same for a desktop's scale
    (Xft.dpi) too large."""
    frame = session.kind == "x11"
    output = os.path.join(session.work, "output")
    width, height = session.screenSize
    # 1024 x 620: scale 3 fits the picture, but not with openbox's frame.
    factor = 2 if frame else 3

    def expectFitted(arguments, asked):
        session.launch(redirect=output, arguments=arguments)
        session.focus()
        def titleShown():
            shot = session.shot()
            return (shot.width, shot.height) == (320 * factor, 200 * factor) and \
                titleColorStart(session, shot.reduced(factor)[0]) is not None
        waitOrDump(session, f"the title screen at scale {factor}", titleShown, timeout=30,
                   explain=lambda shot: f"geometry {session.geometry()}")
        x, y, w, h = session.geometry()
        expect((w, h) == (320 * factor, 200 * factor), f"client area {w} x {h}, expected scale {factor}")
        if frame:
            left, right, top, bottom = session.frameExtents()
            expect(x - left >= 0 and y - top >= 0 and x + w + right <= width and y + h + bottom <= height,
                   f"the frame goes off the screen: client {x, y, w, h}, frame {left, right, top, bottom}")
        session.key("space")
        waitOrDump(session, "the menu", lambda: not mismatches(session, session.shot().reduced(factor)[0], menuLines))
        session.key("Escape")
        expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")
        expectOneLine(output, f"{programTitle}: a window at {asked} would not fit the screen "
                              f"({width} x {height} usable); scale {factor} is used\n")

    expectFitted(["--scale", "16"], "--scale 16")
    if session.kind == "x11":
        subprocess.run(["xrdb", "-merge"], input="Xft.dpi: 288\n", env=session.env, text=True, check=True,
                       timeout=20)
        expectFitted([], "the desktop's scale 3")


def checkDesktopScaleFits(session):
    """A Wayland output of scale 2 too small for the window at that scale
    (300 x 200 of its units): the window takes scale 1, and says so."""
    output = os.path.join(session.work, "output")
    session.launch(redirect=output)
    toMenu(session)
    expect(session.geometry()[2:] == (320, 200), f"geometry {session.geometry()}")
    session.key("Escape")
    expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")
    width, height = session.screenSize
    expectOneLine(output, f"{programTitle}: a window at the desktop's scale 2 would not fit the screen "
                          f"({width} x {height} usable); scale 1 is used\n")


def windowState(session):
    return session.x(["xprop", "-id", str(session.window), "_NET_WM_STATE"])


def checkFullScreenFollows(session):
    """Full screen left or entered by the window manager itself (wmctrl) is
    followed: out of it the window is 320 x 200 with its border held and the
    pointer shows, the next Alt+Enter goes to full screen, and a minimise and
    restore stays in the window; into it the picture fills the screen without
    the pointer, and Alt+Enter comes back."""
    session.launch()
    session.focus()
    menu = toMenu(session)
    wid = str(session.window)

    def windowShown():
        return session.geometry()[2:] == (320, 200) and session.shot().rows == menu.rows

    def leaveByWindowManager():
        session.key("alt+Return")
        expectFullScreen(session, menu, "Alt+Enter")
        session.x(["wmctrl", "-i", "-r", wid, "-b", "remove,fullscreen"])
        expectWindowed(session, menu, "wmctrl took it out of full screen")
        expect("FULLSCREEN" not in windowState(session), f"still in full screen: {windowState(session)}")

    leaveByWindowManager()
    x, y, width, height = session.geometry()
    expect(session.pointerShows(x + 4, y + 4), "the pointer does not show over the window")
    hints = session.x(["xprop", "-id", wid, "WM_NORMAL_HINTS"])
    expect("resize increment: 30000 by 30000" in hints, f"the border is not held again:\n{hints}")
    session.key("alt+Return")
    expectFullScreen(session, menu, "Alt+Enter after wmctrl took the window out of full screen")
    session.key("alt+Return")
    expectWindowed(session, menu, "Alt+Enter")

    leaveByWindowManager()
    session.x(["xdotool", "windowminimize", wid])
    waitFor("the window to be minimised", lambda: "HIDDEN" in windowState(session), timeout=10)
    session.x(["wmctrl", "-i", "-a", wid])
    waitFor("the window to be restored", lambda: "HIDDEN" not in windowState(session) and windowShown(),
            timeout=10, interval=0.3)
    time.sleep(1)
    expect(windowShown() and "FULLSCREEN" not in windowState(session),
           f"a restore from minimised went back to full screen: {session.geometry()}, {windowState(session)}")

    session.x(["wmctrl", "-i", "-r", wid, "-b", "add,fullscreen"])
    expectFullScreen(session, menu, "wmctrl put the window in full screen")
    expect(not session.pointerShows(4, 4), "the pointer shows over the full-screen picture")
    session.key("alt+Return")
    expectWindowed(session, menu, "Alt+Enter")
    expect(session.running(), "the program ended")


def checkCompositorFullScreen(session):
    """A compositor that puts every window in full screen by itself (weston's
    kiosk shell): the game follows it, the picture enlarged by the largest
    whole factor and centred, without the pointer over it."""
    session.launch()
    width, height = session.screenSize
    factor = min(width // 320, height // 200)
    left, top = (width - 320 * factor) // 2, (height - 200 * factor) // 2
    waitOrDump(session, "the title in full screen", lambda: titleColorStart(session, session.withoutPointer(
        session.shot(root=True)).crop(left, top, 320 * factor, 200 * factor).reduced(factor)[0]), timeout=30,
        root=True)
    session.key("space")
    expectFullScreen(session, goldenPicture("menu"), "the kiosk shell's own full screen")
    expect(not session.pointerShows(4, 4), "the pointer shows over the full-screen picture")
    expect(session.running(), "the program ended")


def checkIcon(session):
    """The window has no icon of its own (_NET_WM_ICON): the window manager
    shows its default, or the installed menu entry's."""
    session.launch()
    waitForTitle(session)
    expect(not session.hasIcon(), "the window carries an icon of its own")


def expectAspectMenu(session, factor, arguments=(), fullScreen=False):
    """With --aspect 4:3 the window is 320 x 240 times factor and shows the
    menu's picture, every pixel factor wide and its rows repeated by the
    pattern; with fullScreen the same in full screen, and back."""
    session.launch(arguments=["--aspect", "4:3", *arguments])
    session.focus()
    menu = goldenPicture("menu")
    expected = menu.scaled(factor, "4:3")
    waitOrDump(session, "the title screen",
               lambda: titleColorStart(session, session.shot().sampled(factor, "4:3")), timeout=30)
    session.key("space")

    def menuShown():
        shot = session.shot()
        return shot if (shot.width, shot.height) == (320 * factor, 240 * factor) and shot.rows == expected.rows \
            else None

    def explain(shot):
        differing = [y for y in range(min(shot.height, expected.height)) if shot.rows[y] != expected.rows[y]]
        return f"window {shot.width} x {shot.height}, rows unlike the menu enlarged: {differing[:10]}"
    session.keep(waitOrDump(session, f"the menu at 4:3 and scale {factor}", menuShown, explain=explain),
                 f"menu-4-3-scale-{factor}")
    if fullScreen:
        session.key("alt+Return")
        expectFullScreen(session, menu, "Alt+Enter", aspect="4:3")
        session.key("alt+Return")
        waitOrDump(session, f"the menu at 4:3 and scale {factor} after Alt+Enter", menuShown, explain=explain)
    session.key("Escape")
    expect(session.waitForExit() == 0, f"exit status {session.exitStatus()}")


def checkAspect(session):
    """--aspect 4:3 at scale 1 (320 x 240, the picture's rows taking 1, 1, 2,
    1, 1 screen rows), in full screen (scale 3 on 1024 x 768: 960 x 720) and
    at scale 2 (rows of 2, 3, 2, 3, 2)."""
    expectAspectMenu(session, 1, fullScreen=True)
    expectAspectMenu(session, 2, ["--scale", "2"])


def checkAspectFive(session):
    """--aspect 4:3 --scale 5: exactly 5 x 6 screen pixels a pixel."""
    expectAspectMenu(session, 5, ["--scale", "5"])


class Check:
    """How a check is run: under openbox (X11), whether it applies on
    Wayland and on X11, and the desktop's scale."""

    def __init__(self, function, windowManager=False, wayland=True, x11=True, desktopScale=1,
                 screenSize=defaultScreenSize, westonShell=None):
        self.function, self.windowManager = function, windowManager
        self.wayland, self.x11, self.desktopScale = wayland, x11, desktopScale
        self.screenSize, self.westonShell = screenSize, westonShell


checks = {
    "window": Check(checkWindow),
    "title": Check(checkTitle),
    "menu": Check(checkMenu),
    "run": Check(checkRun),
    "pause": Check(checkPause),
    "quit-menu": Check(checkQuitMenu),
    "quit-run": Check(checkQuitRun),
    "quit-redirected": Check(checkQuitRedirected),
    "close": Check(checkClose),
    "full-screen": Check(checkFullScreen, windowManager=True),
    "start-full-screen": Check(checkStartFullScreen, windowManager=True),
    "keys": Check(checkModifiersAndKeypad),
    "typed-ahead": Check(checkTypedAhead),
    # The screen saver through X, openbox's frame and its size hints: X11's alone.
    "saver-and-frame": Check(checkSaverAndDecorations, windowManager=True, wayland=False),
    "high-density": Check(checkHighDensity, windowManager=True, desktopScale=2),
    "scale-option": Check(checkScaleOption, desktopScale=2),
    # X11's border is openbox's, dragged in saver-and-frame.
    "border-drag": Check(checkBorderDrag, x11=False, desktopScale=2),
    "whole-frames": Check(checkWholeFrames, x11=False),
    # The X server dropping the game's connection: X11's alone.
    "display-lost": Check(checkDisplayLost, wayland=False),
    "server-lost": Check(checkServerLost),
    "server-lost-stderr-closed": Check(checkServerLostStandardErrorClosed),
    "scale-fits": Check(checkScaleFits, windowManager=True, screenSize=(1024, 620)),
    "desktop-scale-fits": Check(checkDesktopScaleFits, x11=False, desktopScale=2, screenSize=(300, 200)),
    # wmctrl and the minimise and restore need an X11 window manager.
    "full-screen-follows": Check(checkFullScreenFollows, windowManager=True, wayland=False),
    "compositor-full-screen": Check(checkCompositorFullScreen, x11=False, westonShell="kiosk-shell.so"),
    # SDL 2.26 sets no icon on Wayland: the compositor takes the menu entry's.
    "icon": Check(checkIcon, wayland=False),
    "aspect": Check(checkAspect, windowManager=True),
    "aspect-five": Check(checkAspectFive, screenSize=(1700, 1300)),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true", help="print the checks' names and stop")
    parser.add_argument("--wayland", action="store_true",
                        help="the game on a nested weston; --list names the checks that apply there")
    parser.add_argument("--program")
    parser.add_argument("--probe")
    parser.add_argument("--glyphs", help="the glyph dump program")
    parser.add_argument("--check", action="append", choices=sorted(checks), help="default: all")
    parser.add_argument("--artifacts", default="acceptance-artifacts")
    parser.add_argument("--displays", default=os.environ.get("PIGMENT_ACCEPT_DISPLAYS", "93-96"),
                        help="X display numbers to choose a free one from")
    args = parser.parse_args()
    applying = [name for name, check in checks.items() if (check.wayland if args.wayland else check.x11)]
    if args.list:
        print("\n".join(applying))
        return 0
    if not (args.program and args.probe and args.glyphs):
        parser.error("--program, --probe and --glyphs are needed to run checks")
    glyphs = Glyphs(subprocess.run([args.glyphs], capture_output=True, text=True, check=True).stdout)
    # SIGTERM (ctest's timeout) unwinds like a failure, so the servers go too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
    failed = 0
    for name in args.check or applying:
        check = checks[name]
        if name not in applying:
            print(f"FAIL {name}: does not apply on {'Wayland' if args.wayland else 'X11'}", flush=True)
            failed += 1
            continue
        kind = WestonSession if args.wayland else Session
        session = kind(os.path.abspath(args.program), os.path.abspath(args.probe), glyphs,
                       os.path.join(os.path.abspath(args.artifacts), ("wayland-" if args.wayland else "") + name),
                       displayRange(args.displays), windowManager=check.windowManager and not args.wayland,
                       desktopScale=check.desktopScale, screenSize=check.screenSize)
        if check.westonShell:
            session.shell = check.westonShell
        failed += not runCheck(name, session, check.function)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
