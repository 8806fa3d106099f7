#!/usr/bin/env python3
"""Key to screen: the time from an XTEST key press to the moment the window's
pixels answer it, seen by a separate X client (bench/key_latency.cpp), in
the game's two cases beside an event-driven SDL2 window (the anchor), in
several runs; prints the table and whether each goal was met in every run.

    latency_runs.py BUILD [--runs 5] [--presses 60] [--cores 0,1] [--power-save] [--wayland]

BUILD is a build tree with the benchmarks (cmake -DCMAKE_BUILD_TYPE=Release).
Each run starts an Xvfb of its own (needs no DISPLAY); --wayland runs the
game and the anchor as Wayland clients of a nested weston in it, and watches
weston's output. --cores pins the game and the anchor with taskset.

The cases: the title ended by Space until the menu shows (the game's title,
menu and briefing in a loop, bench/latency_title.cpp, taken back to the title
by 6 and Space between presses); P in a run until PAUSED shows or goes (the
real program); any key in the anchor until its colour changes, the anchor
idle between keys and busy (a corner of it changed every 25 ms, as the
title's colours step: a compositor's frames under way are met by a key as
on the title). Exit status 1 when a goal was missed in any run."""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "acceptance"))
from harness import Session, WestonSession, displayRange, stop, waitFor  # noqa: E402

# Milliseconds, in every run: the median and the slowest press of each game case.
medianGoal = 2.0
maxGoal = 5.0

# Regions in picture pixels (x, y, width, height) that the answer changes
# and nothing else does meanwhile: the title's credit line on row 25, which
# the menu clears; row 24, columns 1-6, where PAUSED appears and goes.
creditLine = (80, 192, 168, 8)
pausedWord = (0, 184, 48, 8)
anchorPatch = (100, 50, 40, 20)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(p * (len(values) - 1) + 0.5))]


class Runner:
    def __init__(self, args, session):
        self.args, self.session = args, session
        self.bench = os.path.join(args.build, "bench")
        self.env = session.env
        if args.wayland:
            self.env = dict(session.waylandEnvironment(), SDL_VIDEODRIVER="wayland")
            del self.env["DISPLAY"]
        self.watcherEnv = session.env

    def launch(self, program, *arguments):
        command = [program, *arguments]
        if self.args.cores:
            command = ["taskset", "-c", self.args.cores] + command
        return subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def target(self, process, title, region):
        """The window to watch and the region in its pixels."""
        if not self.args.wayland:
            return title, region
        self.session.gamePid = process.pid
        waitFor(f"{title} among weston's windows", lambda: self.session._gameToplevel() is not None, timeout=20)
        x, y, _, _ = self.session.geometry()
        # Keys go to weston's window while the pointer is in it.
        self.session.parkPointer()
        return self.session.westonWindow, (x + region[0], y + region[1], region[2], region[3])

    def key(self, name):
        subprocess.run(["xdotool", "key", name], env=self.watcherEnv, check=True, timeout=20)

    def watch(self, window, region, key, then=()):
        result = subprocess.run([os.path.join(self.bench, "keyLatency"), window, ",".join(map(str, region)), key,
                                 str(self.args.presses), *then],
                                env=self.watcherEnv, capture_output=True, text=True, timeout=600)
        if result.returncode != 0:
            sys.exit("keyLatency failed: " + result.stderr.strip())
        return [float(line) for line in result.stdout.split()]

    def case(self, program, arguments, title, region, key, then=(), before=()):
        game = self.launch(program, *arguments)
        try:
            window, place = self.target(game, title, region)
            if not self.args.wayland:
                waitFor(f"the window {title}", lambda: subprocess.run(
                    ["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], env=self.watcherEnv,
                    capture_output=True).returncode == 0, timeout=20)
            time.sleep(1.0)
            for name, wait in before:
                self.key(name)
                time.sleep(wait)
            return self.watch(window, place, key, then)
        finally:
            stop(game)

    def runOnce(self):
        options = ["--power-save"] if self.args.power_save else []
        program = os.path.join(self.args.build, "pigment-separation")
        return {
            "title": self.case(os.path.join(self.bench, "latencyTitle"), options, "latencyTitle", creditLine,
                               "space", then=("6", "space")),
            "pause": self.case(program, options, "pigment-separation", pausedWord, "p",
                               before=(("space", 0.5), ("6", 0.5), ("space", 4.5))),
            "anchor": self.case(os.path.join(self.bench, "latencyAnchor"), [], "latency-anchor", anchorPatch, "a"),
            "anchor-busy": self.case(os.path.join(self.bench, "latencyAnchor"), ["busy"], "latency-anchor",
                                     anchorPatch, "a"),
        }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--presses", type=int, default=60)
    parser.add_argument("--cores", default="")
    parser.add_argument("--power-save", action="store_true")
    parser.add_argument("--wayland", action="store_true")
    parser.add_argument("--displays", default=os.environ.get("PIGMENT_ACCEPT_DISPLAYS", "93-96"),
                        help="X display numbers to choose a free one from")
    args = parser.parse_args()
    displays = displayRange(args.displays)

    runs = []
    for _ in range(args.runs):
        if args.wayland:
            # weston repaints as soon as a client commits, not up to 10 ms later
            # at its own frame clock: what is left is the client's.
            session = WestonSession(None, None, None, None, displays, repaintWindow=16).start()
        else:
            session = Session(None, None, None, None, displays).start()
        try:
            runs.append(Runner(args, session).runOnce())
        finally:
            session.close()

    print("%s%s: key to screen, ms, %d presses a case and run" % (
        "Wayland (nested weston)" if args.wayland else "X11 (Xvfb)", ", --power-save" if args.power_save else "",
        args.presses))
    print("  %-11s %-5s %-9s %-9s %-9s" % ("case", "run", "median", "p95", "max"))
    missed = []
    for name in ("title", "pause", "anchor", "anchor-busy"):
        for i, run in enumerate(runs):
            values = run[name]
            median, p95, slowest = statistics.median(values), percentile(values, 0.95), max(values)
            print("  %-11s %-5d %-9.2f %-9.2f %-9.2f" % (name, i + 1, median, p95, slowest))
            if not name.startswith("anchor") and (median > medianGoal or slowest > maxGoal):
                missed.append("%s in run %d: median %.2f ms, max %.2f ms" % (name, i + 1, median, slowest))
    print()
    for line in missed:
        print("goal missed (median at most %.0f ms, max at most %.0f ms): %s" % (medianGoal, maxGoal, line))
    if not missed:
        print("all goals met in every run (median at most %.0f ms, max at most %.0f ms)" % (medianGoal, maxGoal))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
