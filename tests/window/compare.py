#!/usr/bin/env python3
"""Compares a screenshot of the window with the headless runner's picture of
the same moment, pixel for pixel of the 320 x 200 screen (each sampled at
its centre in the pictures), leaving out what depends on chance: the sand
in the hourglass's two bulbs (the glass, the stand and the stream count).
On a difference it writes DIFF.png: the window's picture with every
differing screen pixel marked in magenta.
    compare.py WINDOW.png HEADLESS.png [--all] [--diff DIFF.png]
--all compares the sand's place too (a moment without an hourglass)."""
import os
import subprocess
import sys
import tempfile

SAND = [(269, 60, 289, 94), (269, 105, 289, 139)]


def rgb(path):
    out = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True).stdout.split()
    return int(size[0]), int(size[1]), out


def main():
    args = sys.argv[1:]
    skip = [] if "--all" in args else SAND
    diff = args[args.index("--diff") + 1] if "--diff" in args else None
    wa, ha, a = rgb(args[0])
    wb, hb, b = rgb(args[1])
    bad = []
    for sy in range(200):
        for sx in range(320):
            if any(x1 <= sx <= x2 and y1 <= sy <= y2 for x1, y1, x2, y2 in skip):
                continue
            pa = a[3 * ((sy * 2 + 1) * ha // 400 * wa + (sx * 2 + 1) * wa // 640):][:3]
            pb = b[3 * ((sy * 2 + 1) * hb // 400 * wb + (sx * 2 + 1) * wb // 640):][:3]
            if pa != pb:
                bad.append((sx, sy, tuple(pa), tuple(pb)))
    if not bad:
        print("same")
        return 0
    print(f"{len(bad)} pixels differ, first: {bad[:5]}")
    if diff:
        marked = bytearray(a)
        for sx, sy, _, _ in bad:
            for y in range(sy * ha // 200, (sy + 1) * ha // 200):
                for x in range(sx * wa // 320, (sx + 1) * wa // 320):
                    marked[3 * (y * wa + x):3 * (y * wa + x) + 3] = b"\xff\x00\xff"
        with tempfile.NamedTemporaryFile(suffix=".rgb", delete=False) as f:
            f.write(marked)
        subprocess.run(["convert", "-size", f"{wa}x{ha}", "-depth", "8", f"rgb:{f.name}", diff], check=True)
        os.unlink(f.name)
        print(f"differences marked in {diff}")
    return 1


sys.exit(main())
