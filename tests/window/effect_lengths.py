#!/usr/bin/env python3
"""Compares the lengths of the effects in the window (the stats file's
speaker changes, monotonic ns) with the headless runner's model (its
speaker log, virtual ms): a layer's glide each way (100 tones, then
silence), the mine hit's flash (44 sweep tones, then silence) and the exit
effect (from the window's close request to the first tick of the goodbye
line). Each must be within a frame (1/70 s) of the model.
    effect_lengths.py MODEL.txt MODEL_EXIT.txt CLOSE_SECONDS STATS.txt
MODEL.txt is the speaker log of the headless run of the window's timeline,
MODEL_EXIT.txt that of a run closed at CLOSE_SECONDS."""
import sys

FRAME_MS = 1000 / 70
EFFECTS = {
    "glide deeper": [745 - 5 * k for k in range(100)],
    "glide higher": [755 + 5 * k for k in range(100)],
    "flash": [(i * i) % 65536 for i in range(257, 301)],
}
# The glides and the flash last about a tenth of a second on the slow
# machine: a model outside this range (ms) has lost its drawing time, and
# the window's run of the same build would agree with it.
MODEL_RANGE = (50, 200)


def length(changes, tones):
    """From the first tone of the run to the silence after it, in ms."""
    hz = [h for _, h in changes]
    for i in range(len(hz) - len(tones)):
        if hz[i:i + len(tones)] == tones and hz[i + len(tones)] == 0:
            return changes[i + len(tones)][0] - changes[i][0]
    return None


def exit_length(changes, close_ms):
    for t, h in changes:
        if h == 20 and t >= close_ms:
            return t - close_ms
    return None


def main():
    model, model_exit = ([(float(t), int(h)) for t, h in (line.split() for line in open(f) if line.strip())]
                         for f in sys.argv[1:3])
    fields = dict(line.split(" ", 1) if " " in line else (line.strip(), "") for line in open(sys.argv[4]))
    real = [(int(ns) / 1e6, int(hz)) for ns, hz in (p.split(":") for p in fields["speaker_ns_hz"].split())]
    closes = [int(ns) / 1e6 for ns in fields["close_ns"].split()]
    failures = 0
    results = {name: (length(model, tones), length(real, tones)) for name, tones in EFFECTS.items()}
    results["exit"] = (exit_length(model_exit, float(sys.argv[3]) * 1000),
                       exit_length(real, closes[0]) if closes else None)
    for name, (m, r) in results.items():
        if m is None or r is None:
            print(f"FAIL {name}: not found (model {m}, window {r})")
            failures += 1
            continue
        ok = abs(r - m) <= FRAME_MS
        if name != "exit" and not MODEL_RANGE[0] <= m <= MODEL_RANGE[1]:
            print(f"FAIL {name}: {m:.0f} ms modelled, not about a tenth of a second")
            ok = False
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {name}: {r:.1f} ms in the window, {m:.0f} ms modelled")
    return 1 if failures else 0


sys.exit(main())
