#!/usr/bin/env python3
"""Measures the windowed game under Xvfb in rounds: the CPU of the game and
of the X server in each waiting screen, beside a floor program of ours
doing the least that screen needs (bench/floor_window.c, plain Xlib) and
gnome-mines idling and with its clock running; frames, the delay from a pointer move to the frame
showing it, which presenter put the frames on the screen, the time from
the launch to the notice on the screen (looked at from outside,
bench/first_picture.c) and the peak memory. Every row gives the median of
the rounds and their spread. With --record the games record their runs,
and the recording's growth is measured: idle, with the pointer moving all
the time, and over the whole first game.
    window_bench.py BUILD_DIR [--quick] [--record] [--rounds N] [--game OTHER_BUILD_DIR]
(--game: the game of another build, beside this build's floors.)"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

build = os.path.abspath(sys.argv[1])
game_build = os.path.abspath(sys.argv[sys.argv.index("--game") + 1]) if "--game" in sys.argv else build
quick = "--quick" in sys.argv
recording = "--record" in sys.argv
ROUNDS = int(sys.argv[sys.argv.index("--rounds") + 1]) if "--rounds" in sys.argv else 3
SECONDS = 6  # each measurement


def peak_memory_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=False, capture_output=True)


def gx(x):
    return x * 3 + 1


def gy(y):
    return (y * 36 + 18) // 10


def find_window(pid, name):
    for _ in range(200):
        out = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", name], capture_output=True,
                             text=True).stdout.split()
        if out:
            return out[0]
        time.sleep(0.05)
    raise RuntimeError(f"the window {name} did not appear")


class Game:
    def __init__(self, folder, settings=None):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        shutil.copy(os.path.join(build, "KWB.PIC"), folder)
        if settings:
            with open(os.path.join(folder, "KWB.DAT"), "wb") as f:
                f.write(settings)
        env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null",
                   TIEFGRAB_STATS=os.path.join(folder, "stats.txt"),
                   TIEFGRAB_LAUNCHED_NS=str(time.monotonic_ns()))
        self.start = time.monotonic()
        self.recording = os.path.join(folder, "run.tgr")
        args = ["--record", self.recording] if recording else []
        self.proc = subprocess.Popen([os.path.join(game_build, "tiefgrab"), *args], cwd=folder, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = find_window(self.proc.pid, "^Tiefgrab$")

    def at(self, t):
        time.sleep(max(0.0, self.start + t - time.monotonic()))

    def key(self, k):
        xdo("key", "--window", self.window, k)

    def click(self, x, y, button=1):
        xdo("mousemove", "--window", self.window, gx(x), gy(y), "sleep", "0.05", "click", button)

    def move(self, x, y):
        xdo("mousemove", "--window", self.window, gx(x), gy(y))

    def pixel(self, x, y):
        path = os.path.join(self.folder, "shot.png")
        subprocess.run(["import", "-window", self.window, path], check=True)
        out = subprocess.run(["convert", path, "-crop", f"1x1+{gx(x)}+{gy(y)}", "+repage", "-depth", "8",
                              "-format", "%[pixel:p{0,0}]", "info:"], capture_output=True, text=True)
        return out.stdout.strip()

    def recorded(self):
        return os.path.getsize(self.recording) if recording else 0

    def finish(self):
        memory = peak_memory_mb(self.proc.pid)
        self.key("Escape")
        time.sleep(1)
        self.key("Return")
        self.proc.wait(timeout=30)
        return memory, measure.read_stats(os.path.join(self.folder, "stats.txt"))


# The screens in the order a round meets them, and the floor of each.
SCREENS = [("notice", "blink"), ("intro wait", "quiet"), ("play loop, idle", "quiet"), ("options", "quiet"),
           ("help", "quiet"), ("quit confirmation", "quiet"), ("play loop, clock running", "drawing"),
           ("clock running, silent", "drawing"), ("board review", "quiet"), ("highscore screen", "quiet")]
# The window's cost at most this many times its floor where nothing sounds
# and the clock runs (with the melody the main thread also plays it).
WINDOW_TARGET = ("clock running, silent", 1.3)
FLOORS = ("blink", "quiet", "drawing")


def main():
    xvfb = measure.start_xvfb()
    work = tempfile.mkdtemp()
    game = {name: measure.Row(name) for name, _ in SCREENS}
    sound = {name: measure.Row(name) for name, _ in SCREENS}  # its audio thread, on SDL's disk driver here
    server = {name: measure.Row(name) for name, _ in SCREENS}
    floor = {name: measure.Row(name) for name in FLOORS}
    mines, mines_clock = measure.Row("gnome-mines"), measure.Row("gnome-mines, clock running")
    first_frame, first_picture, floor_picture = measure.Row("frame"), measure.Row("eye"), measure.Row("floor")
    moves = []
    stats = memory = None
    presenters = set()

    def record(g, name, seconds=SECONDS):
        c_game, c_x = measure.Cpu([g.proc.pid]), measure.Cpu([xvfb.pid])
        time.sleep(seconds)
        value, x = c_game.stop(), c_x.stop()
        game[name].add(value, c_game.by_thread)
        sound[name].add(sum(share for share, _, thread in c_game.by_thread if thread.startswith("SDLAudio")))
        server[name].add(x, c_x.by_thread)
        print(f"  {name:<28}{value:6.2f}% (of it sound {sound[name].values[-1]:.2f}%, X server {x:.2f}%)",
              flush=True)

    try:
        for r in range(ROUNDS):
            print(f"round {r + 1} of {ROUNDS}", flush=True)
            g = Game(os.path.join(work, f"one{r}"))
            g.at(1.5)
            record(g, "notice")
            g.at(10.5)
            g.key("Return")
            g.at(13)
            record(g, "intro wait")
            g.at(21.5)
            g.click(160, 100)
            g.at(25)
            record(g, "play loop, idle")
            # Pointer moves at 20 per second.
            for i in range(40):
                g.move(40 + 3 * i, 40 + 2 * i)
                time.sleep(0.05)
            g.click(260, 170)
            time.sleep(1)
            record(g, "options")
            g.click(170, 18)
            time.sleep(0.5)
            g.click(260, 184)
            time.sleep(1)
            record(g, "help")
            g.click(100, 100)
            time.sleep(0.3)
            g.click(100, 100)
            time.sleep(0.5)
            g.key("Escape")
            time.sleep(1)
            record(g, "quit confirmation")
            g.key("n")
            time.sleep(0.5)
            g.click(17, 14)  # starts the clock (or meets a mine, one time in a hundred)
            time.sleep(1)
            t0 = time.monotonic()
            record(g, "play loop, clock running")
            # The melody off ("Optionen", "Melodie"); the clock runs on.
            g.click(260, 170)
            time.sleep(1)
            g.click(75, 137)
            time.sleep(0.5)
            g.click(170, 18)
            time.sleep(2)
            record(g, "clock running, silent")
            if not quick and r == 0:
                # The highscore screen comes when the time has run out;
                # there its rounds are three measurements in a row.
                time.sleep(max(0, 300 + 3 - (time.monotonic() - t0)))
                for _ in range(ROUNDS):
                    record(g, "highscore screen", 4)
                g.key("Return")
                time.sleep(1.5)
            m, s = g.finish()
            if r == 0:
                game_seconds, game_bytes = time.monotonic() - g.start, g.recorded()
            memory = memory or m
            stats = stats or s
            presenters.add(s.get("presenter", "none"))
            if s.get("moves"):
                moves.append((s["moves"], s["move_delay_mean_us"], s["move_delay_max_us"]))

            # A second game at 8 %: click along the rows until a mine is met.
            rv = Game(os.path.join(work, f"review{r}"), b"10\r\n10\r\n10\r\n8\r\n2.\r\n1.\r\n")
            rv.at(10.5)
            rv.key("Return")
            rv.at(13)
            rv.click(160, 100)
            rv.at(16)
            reviewed = False
            for y in range(1, 11):
                for x in range(1, 11):
                    rv.click(20 * x - 3, 14 * y)
                    time.sleep(0.3)
                    if rv.pixel(300, 168) == "srgb(255,0,0)":  # the red cross over the buttons
                        reviewed = True
                        break
                if reviewed:
                    break
            time.sleep(2)
            record(rv, "board review")
            rv.click(260, 156)
            time.sleep(1)
            rv.finish()

            if recording and r == 0:
                # A game of its own: 20 s idle in the play loop, then 20 s
                # with the pointer moving all the time (50 moves a second).
                mv = Game(os.path.join(work, "moving"))
                mv.at(10.5)
                mv.key("Return")
                mv.at(13.5)
                mv.click(160, 100)
                mv.at(18)  # what came before is written
                idle_from = mv.recorded()
                mv.at(38)
                idle_bytes = mv.recorded() - idle_from
                moving_from, moving_start = mv.recorded(), time.monotonic()
                steps = []
                for i in range(1000):
                    steps += ["mousemove", "--window", mv.window, gx(60 + (i * 3) % 150), gy(30 + (i * 2) % 100),
                              "sleep", "0.02"]
                xdo(*steps)
                moving_seconds = time.monotonic() - moving_start
                time.sleep(1.5)
                moving_bytes = mv.recorded() - moving_from
                mv.finish()

            # The floors, each beside the same X server.
            for mode in FLOORS:
                p = subprocess.Popen([os.path.join(build, "bench", "floor_window"), mode, str(SECONDS + 3)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(1.5)
                c = measure.Cpu([p.pid, xvfb.pid])
                time.sleep(SECONDS)
                floor[mode].add(c.stop(), c.by_thread)
                p.wait(timeout=30)
            print("  floors " + ", ".join(f"{m} {floor[m].values[-1]:.2f}%" for m in FLOORS), flush=True)

            # gnome-mines idling, the desktop game of the same kind, then
            # with its clock running (its smallest board, one cell open).
            exe = shutil.which("gnome-mines") or shutil.which("gnome-mines", path="/usr/games")
            if exe:
                home = os.path.join(work, f"home{r}")
                os.makedirs(home)
                env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, GSETTINGS_BACKEND="memory",
                           NO_AT_BRIDGE="1")
                ref = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(6)
                if ref.poll() is None:
                    c = measure.Cpu([ref.pid, xvfb.pid])
                    time.sleep(SECONDS)
                    mines.add(c.stop(), c.by_thread)
                    shown = subprocess.run(["xdotool", "search", "--pid", str(ref.pid), "--onlyvisible", "--name",
                                            "^Mines$"], capture_output=True, text=True).stdout.split()
                    if shown:
                        xdo("mousemove", "--window", shown[0], 200, 160, "click", 1)  # "8 x 8"
                        time.sleep(1.5)
                        xdo("mousemove", "--window", shown[0], 200, 250, "click", 1)
                        time.sleep(1.5)
                        c = measure.Cpu([ref.pid, xvfb.pid])
                        time.sleep(SECONDS)
                        mines_clock.add(c.stop(), c.by_thread)
                    ref.terminate()
                    ref.wait(timeout=10)

            # Launch to the notice on the screen, and the floor's first
            # picture, over several starts, each ended during the notice.
            eye = [os.path.join(build, "bench", "first_picture"), *measure.NOTICE_AREA]
            for i in range(5):
                folder = os.path.join(work, f"start{r}-{i}")
                os.makedirs(folder)
                env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null",
                           TIEFGRAB_STATS=os.path.join(folder, "stats.txt"))
                out = subprocess.run(eye + [os.path.join(game_build, "tiefgrab")], cwd=folder, env=env,
                                     capture_output=True, text=True).stdout.split()
                if out and out[-1] != "none":
                    first_picture.add(float(out[-1]))
                s = measure.read_stats(os.path.join(folder, "stats.txt"))
                if s.get("first_frame_since_launch_us"):
                    first_frame.add(s["first_frame_since_launch_us"] / 1000)
                out = subprocess.run(eye + [os.path.join(build, "bench", "floor_window"), "quiet", "5"],
                                     capture_output=True, text=True).stdout.split()
                if out and out[-1] != "none":
                    floor_picture.add(float(out[-1]))
                time.sleep(0.3)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)

    print()
    # The game's own CPU has its target; beside the floor stands what the
    # window costs: the game without its sound thread (SDL's disk driver
    # stands in for a sound server here, the sound bench measures real
    # ones) and the X server.
    print(f"{'screen':<26}{'game':>7}   {'target':<10}{'sound':>7}{'window':>8}{'floor':>7}{'ratio':>6}   "
          f"spreads of {ROUNDS} rounds: game; X server; floor")
    doubtful = []
    for name, mode in SCREENS:
        g, s, x, f = game[name], sound[name], server[name], floor[mode]
        if not g.values:
            continue
        window = g.median - s.median + x.median
        ratio = window / f.median if f.median > 0 else float("inf")
        verdict = "ok" if g.median <= 2.0 else "OVER"
        flag = " (?)" if g.unsteady() or x.unsteady() or f.unsteady() else ""
        if flag:
            doubtful.append((name, max((g, x, f), key=lambda r: r.unsteady())))
        target = f"  {'ok' if ratio <= WINDOW_TARGET[1] else 'OVER'} (<= {WINDOW_TARGET[1]})" \
            if name == WINDOW_TARGET[0] else ""
        print(f"{name:<26}{g.median:6.2f}%   {verdict + ' (<= 2 %)':<10}{s.median:6.2f}%{window:7.2f}%{f.median:6.2f}%"
              f"{ratio:6.2f}{target}   {g.spread()}; {x.spread()}; {f.spread()} ({mode}){flag}")
    if mines.values:
        print(f"{'gnome-mines idle':<26}{'':>28}{mines.median:7.2f}%{'':>13}{mines.spread()} (with the X server)")
    if mines_clock.values:
        print(f"{'gnome-mines, clock':<26}{'':>28}{mines_clock.median:7.2f}%{'':>13}{mines_clock.spread()} "
              f"(with the X server)")
    for name, row in doubtful:
        value, detail = row.worst()
        print(f"  (?) {name}: the rounds disagree; the farthest, {value:.2f}%: {measure.threads_text(detail)}")
    print(f"{'presenter':<26}{', '.join(sorted(presenters)):>7}   "
          f"{'ok' if presenters == {'x11'} else 'OVER'} (the game's own X11 presenter)")
    print(f"{'frames presented':<26}{stats['frames']:>7}   (whole first round)")
    print(f"{'present time (mean)':<26}{stats['present_mean_us'] / 1000:>6.3f}ms  (< 1 ms)")
    if moves:
        count = sum(m[0] for m in moves)
        mean = sum(m[0] * m[1] for m in moves) / count / 1000
        print(f"{'pointer move to frame':<26}{mean:>6.1f}ms  mean of {count} moves in {len(moves)} rounds, max "
              f"{max(m[2] for m in moves) / 1000:.1f} ms (one frame: 16.7 ms)")
    print(f"{'launch to first frame':<26}{first_frame.median:>6.1f}ms  median of {len(first_frame.values)} starts, "
          f"{first_frame.spread('ms')} (the game's own clock)")
    verdict = "ok" if first_picture.median < 60 else "OVER"
    print(f"{'launch to notice seen':<26}{first_picture.median:>6.1f}ms  {verdict} (< 60 ms), median of "
          f"{len(first_picture.values)} starts, {first_picture.spread('ms')}; the floor's first picture "
          f"{floor_picture.median:.1f} ms ({floor_picture.spread('ms')})")
    print(f"{'peak memory':<26}{memory:>6.1f}MB  (< 20 MB)")
    if recording:
        print(f"{'recording, idle play':<26}{idle_bytes * 3:>7} B/min")
        print(f"{'recording, pointer moving':<26}{moving_bytes * 60 / moving_seconds:>7.0f} B/min")
        print(f"{'recording, the first game':<26}{game_bytes * 60 / game_seconds:>7.0f} B/min  "
              f"({game_bytes} bytes in {game_seconds:.0f} s)")


main()
