#!/usr/bin/env python3
"""The soak: a script generator plays at least 1,000 games in the headless
runner with random clicks, marks, layer and axis changes, dialogs and
endings of every kind (new game, mine, timeout, win, declined and confirmed
quits), checks the cube's rules after every game, that KWB.DAT and KWB.Hai
read back valid, and that the runner's memory does not grow. A game that
does not end within a minute (a loop that never ends) stops the soak.
    soak.py HEADLESS PICTURE [GAMES] [--no-memory-check] [--stones=PROGRAM]
PROGRAM prints the mouse position that hits each stone (stone_middles)."""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
HEADLESS, PICTURE = os.path.abspath(ARGS[0]), os.path.abspath(ARGS[1])
GAMES = int(ARGS[2]) if len(ARGS) > 2 else 1000
CHECK_MEMORY = "--no-memory-check" not in sys.argv
STONES = next(a.split("=", 1)[1] for a in sys.argv if a.startswith("--stones="))
TO_GAME = "wait 10.5\nkey enter\nwait 2.5\nclick 160 100\nwait 2\n"
# The most a game of the soak may take, on a busy machine and under the
# sanitizers too (a game takes a tenth of a second or so).
GAME_SECONDS = 60


# The mouse position that hits stone (x, y), from the game's layout.
MIDDLES = {}
for line in subprocess.run([STONES], capture_output=True, text=True, check=True).stdout.split("\n"):
    if line:
        x, y, mx, my = map(int, line.split())
        MIDDLES[x, y] = f"{mx} {my}"


def stone(x, y):
    return MIDDLES[x, y]


def random_game(rng, n):
    s = []
    for _ in range(rng.randint(3, 25)):
        r = rng.random()
        if r < 0.35:
            s.append(f"click {stone(rng.randint(1, 10), rng.randint(1, 10))}")
        elif r < 0.55:
            s.append(f"rclick {stone(rng.randint(1, 10), rng.randint(1, 10))}")
        elif r < 0.62:
            s.append(f"key {rng.choice('12')}\nwait 0.3")
        elif r < 0.67:
            s.append(f"click 225 {rng.choice([56, 138])}\nwait 0.2")
        elif r < 0.74:
            s.append(f"click {rng.choice([40, 110, 180])} 170\nwait 0.3")
        elif r < 0.78:  # options: a few steps, then closed
            s.append("click 260 170\nwait 0.3")
            for _ in range(rng.randint(0, 3)):
                s.append(f"click {rng.choice([158, 194])} {rng.choice([53, 63, 73, 128])}")
            if rng.random() < 0.2:
                s.append(f"click 124 {rng.choice([103, 113])}\nwait 0.1\nkey {rng.choice('12wq')}\nwait 0.1")
            if rng.random() < 0.2:
                s.append("click 75 137")
            s.append("click 170 18\nwait 0.3")
        elif r < 0.82:
            s.append("click 260 184\nwait 0.3\nclick 100 100\nwait 0.2\nclick 100 100\nwait 0.3")
        elif r < 0.86:
            s.append(f"key esc\nwait 0.5\nkey {rng.choice(['esc', 'j', 'space', 'down'])}\nwait 0.3")
        else:
            s.append(f"wait {rng.choice([0.1, 0.5, 2, 7])}")
    ending = rng.random()
    if ending < 0.08:
        s.append("wait 2450")  # the time limit, at any percentage
    elif ending < 0.5:  # dig until something happens
        for _ in range(rng.randint(5, 30)):
            s.append(f"click {stone(rng.randint(1, 10), rng.randint(1, 10))}")
    # Leave whatever screen the ending led to, then a new game.
    s.append(f"wait 2\nkey enter\nwait 0.3\nclick 260 156\nwait 1\nstate g{n:05d}.json")
    return "\n".join(s) + "\n"


def check_state(path):
    with open(path) as f:
        s = json.load(f)
    problems = []
    X, Y, Z, p = s["DimX"], s["DimY"], s["DimZ"], s["MinePercent"]
    cube, marks = s["Cube"], s["Marks"]
    if s["Mode"] != "graphics":
        problems.append("not in graphics")
    if not (1 <= X <= 10 and 1 <= Y <= 10 and 1 <= Z <= 10 and 1 <= p <= 8):
        problems.append(f"dimensions {X} {Y} {Z} {p}")
    target = (p * X * Y * Z) // 100
    if cube.count(27) != target:
        problems.append(f"{cube.count(27)} mines, not {target}")
    marked = 0
    for z in range(12):
        for y in range(12):
            for x in range(12):
                v = cube[x + 12 * y + 144 * z]
                inside = 1 <= x <= X and 1 <= y <= Y and 1 <= z <= Z
                if not inside:
                    if v:
                        problems.append(f"cell outside {x},{y},{z} holds {v}")
                    continue
                m = marks[(x - 1) + 10 * (y - 1) + 100 * (z - 1)]
                marked += m != 0
                if m and v >= 28:
                    problems.append(f"mark on an uncovered stone {x},{y},{z}")
                if v > 54:
                    problems.append(f"value {v} at {x},{y},{z}")
                if v != 27:
                    n = sum(cube[(x + dx) + 12 * (y + dy) + 144 * (z + dz)] == 27
                            for dx in (-1, 0, 1) for dy in (-1, 0, 1) for dz in (-1, 0, 1))
                    if v % 28 != n:
                        problems.append(f"count {v % 28} at {x},{y},{z}, not {n}")
    for i, m in enumerate(marks):
        x, y, z = i % 10 + 1, i // 10 % 10 + 1, i // 100 + 1
        if m and not (x <= X and y <= Y and z <= Z):
            problems.append("mark outside the cube")
    if marked % 256 != s["MarkCount"]:
        problems.append(f"MarkCount {s['MarkCount']} for {marked} marks")
    return problems, s


def check_files(folder):
    problems = []
    with open(os.path.join(folder, "KWB.DAT"), "rb") as f:
        lines = f.read().split(b"\r\n")
    if len(lines) != 7 or lines[6] != b"":
        problems.append("KWB.DAT is not six lines")
    else:
        x, y, z, p = (int(v) for v in lines[:4])
        if not (1 <= x <= 10 and 1 <= y <= 10 and 1 <= z <= 10 and 1 <= p <= 8 and p * x * y * z // 100 >= 2):
            problems.append("KWB.DAT holds bad values")
        for k in lines[4:6]:
            if len(k) != 2:
                problems.append("a key line is not two bytes")
    with open(os.path.join(folder, "KWB.Hai"), "rb") as f:
        hai = f.read().split(b"\r\n")
    if len(hai) != 97:
        problems.append(f"KWB.Hai has {len(hai) - 1} lines")
    else:
        for i in range(1, 96, 2):
            text = bytes((b + 100) % 256 for b in hai[i]).decode("latin-1")
            try:
                int(text)
            except ValueError:
                problems.append(f"KWB.Hai score line {i + 1} reads {text!r}")
    return problems


def check_run(folder, count, name, failures):
    """Checks the states after each game of a run and its files; the number of games checked."""
    checked = 0
    for n in range(count):
        path = os.path.join(folder, f"g{n:05d}.json")
        if not os.path.exists(path):
            failures.append(f"{name}: no state after game {n}")
            continue
        problems, _ = check_state(path)
        failures += [f"{name} game {n}: {p}" for p in problems]
        checked += 1
    failures += [f"{name}: {p}" for p in check_files(folder)]
    return checked


class Hang(Exception):
    pass


def run(folder, script, states, watch_memory=False):
    """Runs a script that writes the state files named in states, in order,
    one a game; a game that takes longer than GAME_SECONDS stops it."""
    with open(os.path.join(folder, "script.txt"), "w") as f:
        f.write(script)
    proc = subprocess.Popen([HEADLESS, "script.txt"], cwd=folder, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    samples = []
    done, since = 0, time.monotonic()
    while proc.poll() is None:
        while done < len(states) and os.path.exists(os.path.join(folder, states[done])):
            done, since = done + 1, time.monotonic()
        if time.monotonic() - since > GAME_SECONDS:
            proc.kill()
            proc.wait()
            what = f"its game {done + 1}" if done < len(states) else "its end after the last game"
            raise Hang(f"{os.path.basename(folder)}: {what} took more than {GAME_SECONDS} s, the runner was "
                       f"stopped (a loop that never ends?)")
        if watch_memory:
            try:
                with open(f"/proc/{proc.pid}/status") as f:
                    for line in f:
                        if line.startswith("VmRSS:"):
                            samples.append(int(line.split()[1]))
            except OSError:
                pass
        time.sleep(0.05)
    return proc.returncode, samples


def board_of(folder, prefix):
    run(folder, prefix + "state probe.json\n", ["probe.json"])
    with open(os.path.join(folder, "probe.json")) as f:
        s = json.load(f)
    os.remove(os.path.join(folder, "probe.json"))
    return s


def win_first_game(folder, prefix, rng):
    """Actions that win the first game: its board read by a probe run."""
    s = board_of(folder, prefix)
    X, Y, Z, cube = s["DimX"], s["DimY"], s["DimZ"], s["Cube"]
    out = []
    for z in range(1, Z + 1):
        if z > 1:
            out.append("key 2\nwait 0.3")
        stones = [(x, y) for y in range(1, Y + 1) for x in range(1, X + 1)]
        rng.shuffle(stones)
        for x, y in stones:
            out.append(f"{'rclick' if cube[x + 12 * y + 144 * z] == 27 else 'click'} {stone(x, y)}")
    return "\n".join(out) + "\nwait 3\ntype Soak\nkey enter\nwait 0.3\nkey x\nwait 1\n"


def main():
    rng = random.Random(1000)
    work = tempfile.mkdtemp()
    failures = []
    games = wins = 0
    try:
        # Short runs, each beginning with a win, each ending with a quit;
        # the files of each are read back.
        chunk = 0
        while games < GAMES // 4:
            folder = os.path.join(work, f"chunk{chunk}")
            os.makedirs(folder)
            shutil.copy(PICTURE, folder)
            if chunk % 3 == 1:
                with open(os.path.join(folder, "KWB.DAT"), "wb") as f:
                    f.write(b"5\r\n5\r\n2\r\n8\r\n2.\r\n1.\r\n")
            script = TO_GAME + win_first_game(folder, TO_GAME, rng)
            for n in range(20):
                script += random_game(rng, n)
            script += "key esc\nwait 1\nkey enter\nwait 5\n"
            code, _ = run(folder, script, [f"g{n:05d}.json" for n in range(20)])
            if code != 0:
                failures.append(f"chunk {chunk} ended with {code}")
            games += check_run(folder, 20, f"chunk {chunk}", failures)
            with open(os.path.join(folder, "KWB.Hai"), "rb") as f:
                wins += b"Soak      " in f.read()
            shutil.rmtree(folder)
            chunk += 1
        # One long run with the rest, its memory watched.
        folder = os.path.join(work, "long")
        os.makedirs(folder)
        shutil.copy(PICTURE, folder)
        rest = GAMES - games
        script = TO_GAME + "".join(random_game(rng, n) for n in range(rest))
        script += "key esc\nwait 1\nkey enter\nwait 5\n"
        code, samples = run(folder, script, [f"g{n:05d}.json" for n in range(rest)], watch_memory=True)
        if code != 0:
            failures.append(f"the long run ended with {code}")
        games += check_run(folder, rest, "long run", failures)
        if CHECK_MEMORY and len(samples) >= 4:
            # Early: a fifth into the run, when the script is read and the
            # first games are played.
            early, late = samples[len(samples) // 5], max(samples[-3:])
            print(f"memory of the long run: {early} kB early, {late} kB at the end")
            if late > early * 1.05 + 512:
                failures.append(f"memory grew from {early} kB to {late} kB")
    except Hang as hang:
        failures.append(str(hang))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{games} games played and checked, {wins} of the runs' first games won into the table")
    if wins == 0:
        failures.append("no game was won")
    for f in failures[:30]:
        print("FAIL", f)
    return 1 if failures or games < GAMES else 0


sys.exit(main())
