#!/usr/bin/env python3
"""Compares a screenshot of the window with the headless runner's picture of
the same moment, pixel for pixel of the 320 x 200 screen (each sampled at
its centre in the 960 x 720 pictures), leaving out the regions that depend
on chance: the sand of the hourglass.
    compare.py WINDOW.png HEADLESS.png [x1,y1,x2,y2 ...]   (extra regions to skip)"""
import subprocess
import sys


def rgb(path):
    out = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True).stdout.split()
    return int(size[0]), int(size[1]), out


def main():
    wa, ha, a = rgb(sys.argv[1])
    wb, hb, b = rgb(sys.argv[2])
    skip = [(252, 50, 306, 145)]
    for r in sys.argv[3:]:
        skip.append(tuple(int(v) for v in r.split(",")))
    bad = []
    for sy in range(200):
        for sx in range(320):
            if any(x1 <= sx <= x2 and y1 <= sy <= y2 for x1, y1, x2, y2 in skip):
                continue
            pa = a[3 * ((sy * 2 + 1) * ha // 400 * wa + (sx * 2 + 1) * wa // 640):][:3]
            pb = b[3 * ((sy * 2 + 1) * hb // 400 * wb + (sx * 2 + 1) * wb // 640):][:3]
            if pa != pb:
                bad.append((sx, sy, tuple(pa), tuple(pb)))
    if bad:
        print(f"{len(bad)} pixels differ, first: {bad[:5]}")
        return 1
    print("same")
    return 0


sys.exit(main())
