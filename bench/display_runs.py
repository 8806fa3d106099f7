#!/usr/bin/env python3
"""Runs displayBench several times and sets its figures side by side: the
display thread's processor time per refresh split by phase, the layer beside
the raw X11 anchor at 24 and 200 rows, the display lock's hold, the title's
rows put per second, and the goals checked in every run.

    display_runs.py BENCH [--runs 5] [--cores 0,1] [--filter REGEX] [--scale N] [--wayland]

Needs an X server in DISPLAY. --cores pins the benchmark with taskset.
--scale N gives the desktop a scale of N (GDK_SCALE on X11). --wayland runs
the window as a native Wayland client of a nested weston (output scale N)
inside a private Xvfb, which the anchor uses: no DISPLAY needed. Exit status
1 when a goal was missed in any run."""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

phases = ["snapshot", "convert", "put", "pump", "sleep"]
phaseNames = {
    "snapshot": "lock + copy of changed rows",
    "convert": "convert",
    "put": "put + sync",
    "pump": "event pump",
    "sleep": "sleep and wake",
}
# Display-thread CPU per refresh at most this many times the anchor's, in
# every run (on Wayland, whose compositor takes the picture another way);
# the lock held at most this long at 200 rows (median of a run).
cpuGoal = 1.2
waylandCpuGoal = 2.0
lockGoalUs = 5.0


def runOnce(bench, cores, pattern, env=None):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    command = [bench, "--benchmark_out=" + path, "--benchmark_out_format=json"]
    if pattern:
        command.append("--benchmark_filter=" + pattern)
    if cores:
        command = ["taskset", "-c", cores] + command
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
    if done.returncode != 0:
        sys.exit("%s failed:\n%s" % (" ".join(command), done.stderr))
    with open(path) as f:
        data = json.load(f)
    os.unlink(path)
    return {b["name"].split("/")[0]: b for b in data["benchmarks"]}


def spread(values):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    return "%.1f (%.1f-%.1f)" % (statistics.median(values), min(values), max(values))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cores", default="")
    parser.add_argument("--filter", default="")
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--wayland", action="store_true")
    parser.add_argument("--displays", default=os.environ.get("PIGMENT_ACCEPT_DISPLAYS", "93-96"),
                        help="with --wayland, X display numbers to choose a free one from")
    args = parser.parse_args()

    nest = None
    env = dict(os.environ)
    if args.wayland:
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "acceptance"))
        from harness import WestonSession, displayRange
        nest = WestonSession(None, None, None, None, displayRange(args.displays), desktopScale=args.scale).start()
        env = dict(nest.waylandEnvironment(), SDL_VIDEODRIVER="wayland")
    elif args.scale != 1:
        env["GDK_SCALE"] = str(args.scale)
    global cpuGoal
    if args.wayland:
        cpuGoal = waylandCpuGoal
    try:
        runs = [runOnce(args.bench, args.cores, args.filter, env) for _ in range(args.runs)]
    finally:
        if nest:
            nest.close()
    print("%s, scale %d" % ("Wayland (nested weston)" if args.wayland else "X11", args.scale))
    get = lambda run, name, key: run.get(name, {}).get(key)
    missed = []

    for name, rows in (("rows24", 24), ("rows200", 200)):
        if not any(name in run for run in runs):
            continue
        print("\n%d changed rows: thread CPU per refresh, us, median of the runs (lowest-highest)" % rows)
        print("  %-28s %-20s %-20s" % ("phase", "anchor", "layer"))
        for p in phases:
            print("  %-28s %-20s %-20s" % (phaseNames[p],
                                          spread([get(r, name, "anchor_%s_us" % p) for r in runs]),
                                          spread([get(r, name, "%s_us" % p) for r in runs])))
        print("  %-28s %-20s %-20s" % ("total (median cycle)",
                                      spread([get(r, name, "anchor_cpu_per_cycle_us") for r in runs]),
                                      spread([get(r, name, "cpu_per_cycle_us") for r in runs])))
        ratios = [get(r, name, "cpu_vs_anchor") for r in runs]
        print("  layer / anchor per run: " + " ".join("%.2f" % v for v in ratios if v is not None))
        locks = [get(r, name, "lock_median_us") for r in runs]
        print("  lock hold, us, median per run: " + " ".join("%.1f" % v for v in locks if v is not None) +
              "; p99 per run: " + " ".join("%.1f" % v for v in [get(r, name, "lock_p99_us") for r in runs] if v))
        if any(v is None or v > cpuGoal for v in ratios):
            missed.append("CPU per refresh at %d rows above %.1f x the anchor in a run" % (rows, cpuGoal))
        if rows == 200 and any(v is None or v > lockGoalUs for v in locks):
            missed.append("lock hold at 200 rows above %.0f us in a run" % lockGoalUs)

    for name in ("sdlTitleScreen", "sdlTitleScreenPowerSave", "sdlSameBytes", "sdlNothingChanged"):
        if not any(name in run for run in runs):
            continue
        print("\n%s: rows put per second %s, conversions per second %s, CPU per cycle %s us, "
              "game thread %s %% of a core, refresh p99 %s ms" % (
                  name, spread([get(r, name, "rows_put_per_s") for r in runs]),
                  spread([get(r, name, "conversions_per_s") for r in runs]),
                  spread([get(r, name, "cpu_per_cycle_us") for r in runs]),
                  spread([100 * get(r, name, "game_thread_cpu_share") if get(r, name, "game_thread_cpu_share")
                          is not None else None for r in runs]),
                  spread([get(r, name, "interval_p99_ms") for r in runs])))
        if name in ("sdlSameBytes", "sdlNothingChanged"):
            if any(get(r, name, "rows_put_per_s") or get(r, name, "conversions_per_s") for r in runs):
                missed.append("%s converted or put rows" % name)

    if any("sdlFirstPicture" in run for run in runs):
        print("\nfirst picture: %s ms after the window was made, %s cycles before it" % (
            spread([get(r, "sdlFirstPicture", "first_put_after_window_ms") for r in runs]),
            spread([get(r, "sdlFirstPicture", "cycles_before_first_put") for r in runs])))
    for name in ("sdlKeyDelay", "sdlKeyDelayPowerSave"):
        if any(name in run for run in runs):
            print("%s: median %s ms, p99 %s ms" % (name, spread([get(r, name, "key_delay_median_ms") for r in runs]),
                                                   spread([get(r, name, "key_delay_p99_ms") for r in runs])))

    print()
    for line in missed:
        print("goal missed: " + line)
    if not missed:
        print("all goals met in every run")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
