#!/usr/bin/env python3
"""Finds in a recording of the speaker (float32, mono, 48 kHz) the first
notes of melody 1 at their frequencies and lengths, and the glide of a
layer change.   analyse_sound.py FILE"""
import array
import sys

RATE = 48000
# Melody 1's first steps: frequency (Hz) and length (hundredths).
MELODY = [(587, 17), (659, 17), (523, 17), (440, 35), (494, 17), (392, 35), (294, 17), (330, 17), (262, 17),
          (220, 35), (247, 17), (196, 35)]


def periods(samples):
    """Upward zero crossings: (time in seconds, frequency of the period)."""
    out, last = [], None
    for i in range(1, len(samples)):
        if samples[i - 1] < 0 <= samples[i]:
            # Interpolate the crossing between the two samples.
            t = (i - 1 + samples[i - 1] / (samples[i - 1] - samples[i])) / RATE
            if last is not None and t - last < 0.02:
                out.append((last, 1.0 / (t - last)))
            last = t
    return out


def notes(per):
    """Runs of periods of one frequency: (start, frequency, end)."""
    runs = []
    for t, f in per:
        if runs and abs(f - runs[-1][1]) / runs[-1][1] < 0.015 and t - runs[-1][2] < 0.03:
            start, freq, _, n = runs[-1]
            runs[-1] = (start, (freq * n + f) / (n + 1), t + 1 / f, n + 1)
        else:
            runs.append((t, f, t + 1 / f, 1))
    return [(s, f, e) for s, f, e, n in runs if n >= 3]


def main():
    data = array.array("f")
    with open(sys.argv[1], "rb") as fh:
        data.frombytes(fh.read())
    ns = notes(periods(data))
    failures = 0
    # The melody: the first run of its opening notes in order.
    for i in range(len(ns) - len(MELODY)):
        if all(abs(ns[i + k][1] - MELODY[k][0]) / MELODY[k][0] < 0.02 for k in range(len(MELODY))):
            print(f"melody 1 found at {ns[i][0]:.3f} s")
            for k in range(len(MELODY) - 1):
                length = (ns[i + k + 1][0] - ns[i + k][0]) * 1000
                ok = abs(length - MELODY[k][1] * 10) <= 20
                failures += not ok
                print(f"  {'ok  ' if ok else 'FAIL'} {ns[i + k][1]:7.1f} Hz ({MELODY[k][0]}), {length:6.1f} ms "
                      f"({MELODY[k][1] * 10})")
            break
    else:
        print("FAIL melody 1 not found")
        failures += 1
    # The glide: within a fifth of a second, frequencies running through
    # 250..750 Hz in many small steps (deeper falls, higher rises).
    per = periods(data)
    found = False
    for i, (t, f) in enumerate(per):
        if 240 <= f <= 760:
            window = [g for u, g in per[i:i + 300] if u - t < 0.2]
            bins = {int(g // 10) for g in window if 240 <= g <= 760}
            if len(bins) >= 15 and min(window) < 400 and max(window) > 650:
                print(f"glide found at {t:.3f} s: {len(bins)} steps between {min(window):.0f} and {max(window):.0f} Hz")
                found = True
                break
    if not found:
        print("FAIL no layer-change glide found")
        failures += 1
    return 1 if failures else 0


sys.exit(main())
