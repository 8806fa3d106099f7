#!/usr/bin/env python3
"""The real program's processor time on the title and in a run, with and
without --power-save, and the title's colour period as the window shows it.

    power.py --program PATH --colours TITLECOLOURS [--seconds 10] [--runs 3] [--displays 93-96]

Starts an Xvfb of its own, without a window manager (the window is found by
its title), on the first free display number of --displays; needs Xvfb and
xdotool. Processor time is read from /proc: the whole process, the game's
thread (the main one) and the X server, over a fixed wall time."""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "acceptance"))
from harness import Session, displayRange, stop  # noqa: E402


def threadTimes(pid):
    """Seconds of processor time per thread: {tid: seconds}."""
    times = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
            times[int(tid)] = int(f.read().split()[0]) * 1e-9
    return times


def measure(pid, serverPid, seconds):
    """Shares of one core over seconds: process, game thread, X server."""
    before, serverBefore, start = threadTimes(pid), processTimeAll(serverPid), time.monotonic()
    time.sleep(seconds)
    after, serverAfter, wall = threadTimes(pid), processTimeAll(serverPid), time.monotonic() - start
    spent = {tid: after[tid] - before.get(tid, 0) for tid in after}
    return sum(spent.values()) / wall, spent.get(pid, 0) / wall, (serverAfter - serverBefore) / wall


def processTimeAll(pid):
    return sum(threadTimes(pid).values())


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), check=True, capture_output=True, text=True).stdout.strip()


def session(program, colours, powerSave, seconds, server):
    name = os.path.splitext(os.path.basename(program))[0]
    command = [program] + (["--power-save"] if powerSave else [])
    game = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        xdotool("search", "--sync", "--onlyvisible", "--name", "^%s$" % name)
        time.sleep(1.0)
        title = measure(game.pid, server, seconds)
        period = subprocess.run([colours, name, str(seconds)], check=True, capture_output=True, text=True).stdout.split()
        step, cycle = float(period[1]), float(period[3])
        # Title, menu, briefing: then the count-down's three seconds, then the run.
        for key in ("space", "6"):
            xdotool("key", key)
            time.sleep(0.5)
        xdotool("key", "space")
        time.sleep(0.2)
        countDown = measure(game.pid, server, 2.5)
        time.sleep(1.0)
        run = measure(game.pid, server, seconds)
        return {"title": title, "count-down": countDown, "run": run, "step": step, "cycle": cycle}
    finally:
        stop(game)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--colours", required=True)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--displays", default="93-96", help="X display numbers to choose a free one from")
    args = parser.parse_args()

    x = Session(None, None, None, None, displayRange(args.displays)).start()
    os.environ["DISPLAY"] = x.display
    os.environ.pop("WAYLAND_DISPLAY", None)
    results = {False: [], True: []}
    try:
        for _ in range(args.runs):
            for powerSave in (False, True):
                results[powerSave].append(session(args.program, args.colours, powerSave, args.seconds, x.xvfb.pid))
    finally:
        x.close()

    def spread(values, scale=100.0, digits=1):
        values = [v * scale for v in values]
        form = "%%.%df" % digits
        return (form + " (" + form + "-" + form + ")") % (statistics.median(values), min(values), max(values))

    print("%% of one core over %.0f s, median of %d (lowest-highest)" % (args.seconds, args.runs))
    for powerSave in (False, True):
        r = results[powerSave]
        label = "--power-save" if powerSave else "default"
        for part in ("title", "count-down", "run"):
            print("  %-13s %-10s process %s, game thread %s, X server %s" % (
                label, part, spread([x[part][0] for x in r]), spread([x[part][1] for x in r]),
                spread([x[part][2] for x in r])))
        print("  %-13s title colour step %s ms, cycle of 14 colours %s ms" % (
            label, spread([x["step"] for x in r], 1.0, 3), spread([x["cycle"] for x in r], 1.0, 1)))
    base = statistics.median(x["cycle"] for x in results[False])
    saving = statistics.median(x["cycle"] for x in results[True])
    print("  colour cycle with --power-save: %+.1f %%" % (100.0 * (saving / base - 1.0)))


if __name__ == "__main__":
    main()
