#!/usr/bin/env python3
"""What the real program sends to a terminal that shows images, in bytes per
second, on the title and in a run, and the time from its start to the first
image, through a pseudo-terminal answering as kitty and as xterm (sixel).

    bench/terminal_bytes.py PROGRAM [--seconds S] [--runs N]

Goal: below 200 KB/s on the title and in a run, for either kind."""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "acceptance"))
from terminal_pty import PtyGame, size  # noqa: E402

goal = 200_000


def measure(program, images, seconds):
    with PtyGame(program, images) as game:
        deadline = time.monotonic() + 10
        while game.firstImage() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        first = game.firstImage()
        # The title's steady cycle, after the first whole picture.
        time.sleep(0.5 + seconds)
        title = game.bytesBetween(0.5, 0.5 + seconds) / seconds
        game.type(b"x")
        time.sleep(0.3)
        game.type(b"6")
        time.sleep(0.3)
        game.type(b" ")
        # Count-down, the paper, then the arcs and the clock line.
        start = time.monotonic() - game.started + 4.0
        time.sleep(4.0 + seconds)
        run = game.bytesBetween(start, start + seconds) / seconds
        game.type(b"\x1b")
        game.wait()
        return first, title, run


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    print(f"a terminal of {size[0]} x {size[1]} cells, {size[2]} x {size[3]} pixels")
    failed = False
    for images in ("kitty", "sixel"):
        results = [measure(os.path.abspath(args.program), images, args.seconds) for _ in range(args.runs)]
        first = statistics.median(r[0] for r in results)
        title = statistics.median(r[1] for r in results)
        run = statistics.median(r[2] for r in results)
        print(f"{images:6s} first image {first * 1000:6.0f} ms   title {title / 1000:6.1f} KB/s   "
              f"run {run / 1000:6.1f} KB/s   (goal < {goal // 1000} KB/s)")
        failed = failed or title >= goal or run >= goal
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
