#!/usr/bin/env python3
"""Measures the windowed game under Xvfb: CPU use in each waiting screen,
frames per second, the delay from a pointer move to the frame showing it,
the time to the first frame and the peak memory, with gnome-mines idling
in the same Xvfb as the reference. With --record the games record their
runs, and the recording's growth is measured: idle, with the pointer
moving all the time, and over the whole first game."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1])
quick = "--quick" in sys.argv
recording = "--record" in sys.argv
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def peak_memory_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def measure(pid, seconds):
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (cpu_seconds(pid) - c0) / (time.monotonic() - t0)


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=False, capture_output=True)


def gx(x):
    return x * 3 + 1


def gy(y):
    return (y * 36 + 18) // 10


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
        self.proc = subprocess.Popen([os.path.join(build, "tiefgrab"), *args], cwd=folder, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = None
        for _ in range(200):
            out = subprocess.run(["xdotool", "search", "--pid", str(self.proc.pid), "--name", "^Tiefgrab$"],
                                 capture_output=True, text=True)
            if out.stdout.split():
                self.window = out.stdout.split()[0]
                break
            time.sleep(0.05)
        if self.window is None:
            raise RuntimeError("the game's window did not appear")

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

    def cpu(self, seconds):
        return measure(self.proc.pid, seconds)

    def recorded(self):
        return os.path.getsize(self.recording) if recording else 0

    def finish(self):
        memory = peak_memory_mb(self.proc.pid)
        self.key("Escape")
        time.sleep(1)
        self.key("Return")
        self.proc.wait(timeout=30)
        return memory, self.read_stats()

    def read_stats(self):
        stats = {}
        with open(os.path.join(self.folder, "stats.txt")) as f:
            for line in f:
                k, *values = line.split()
                if len(values) == 1 and values[0].isdigit():  # the lists of moments are the sound bench's
                    stats[k] = int(values[0])
        return stats


def main():
    # Xvfb picks a free display and writes its number once it accepts clients.
    # Like a desktop's X server it does not reset when its last client leaves:
    # a reset rebuilds the keymap for the next client, which no desktop does.
    rfd, wfd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x1024x24", "-ac",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(wfd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(wfd)
    with os.fdopen(rfd) as f:
        number = f.readline().strip()
    if not number.isdigit():
        sys.exit("no Xvfb display could be started")
    os.environ["DISPLAY"] = f":{number}"
    work = tempfile.mkdtemp()
    rows = []

    def record(name, value):
        rows.append((name, value))
        print(rows[-1], flush=True)

    try:
        g = Game(os.path.join(work, "one"))
        g.at(1)
        record("notice", g.cpu(8))
        g.at(10.5)
        g.key("Return")
        g.at(13)
        record("intro wait", g.cpu(8))
        g.at(21.5)
        g.click(160, 100)
        g.at(25)
        record("play loop, idle", g.cpu(10))
        # Pointer moves at 20 per second.
        for i in range(40):
            g.move(40 + 3 * i, 40 + 2 * i)
            time.sleep(0.05)
        g.click(260, 170)
        time.sleep(1)
        record("options", g.cpu(10))
        g.click(170, 18)
        time.sleep(0.5)
        g.click(260, 184)
        time.sleep(1)
        record("help", g.cpu(10))
        g.click(100, 100)
        time.sleep(0.3)
        g.click(100, 100)
        time.sleep(0.5)
        g.key("Escape")
        time.sleep(1)
        record("quit confirmation", g.cpu(10))
        g.key("n")
        time.sleep(0.5)
        g.click(17, 14)  # starts the clock (or meets a mine, one time in a hundred)
        time.sleep(1)
        t0 = time.monotonic()
        record("play loop, clock running", g.cpu(10))

        if not quick:
            time.sleep(max(0, 300 + 3 - (time.monotonic() - t0)))
            record("highscore screen", g.cpu(10))
            g.key("Return")
            time.sleep(1.5)
        memory, stats = g.finish()
        game_seconds, game_bytes = time.monotonic() - g.start, g.recorded()

        # A second game at 8 %: click along the rows until a mine is met.
        r = Game(os.path.join(work, "review"), b"10\r\n10\r\n10\r\n8\r\n2.\r\n1.\r\n")
        r.at(10.5)
        r.key("Return")
        r.at(13)
        r.click(160, 100)
        r.at(16)
        reviewed = False
        for y in range(1, 11):
            for x in range(1, 11):
                r.click(20 * x - 3, 14 * y)
                time.sleep(0.3)
                if r.pixel(300, 168) == "srgb(255,0,0)":  # the red cross over the buttons
                    reviewed = True
                    break
            if reviewed:
                break
        time.sleep(2)
        record("board review", r.cpu(10))
        r.click(260, 156)
        time.sleep(1)
        r.finish()

        if recording:
            # A game of its own: 20 s idle in the play loop, then 20 s with
            # the pointer moving all the time (50 moves a second).
            m = Game(os.path.join(work, "moving"))
            m.at(10.5)
            m.key("Return")
            m.at(13.5)
            m.click(160, 100)
            m.at(18)  # what came before is written
            idle_from = m.recorded()
            m.at(38)
            idle_bytes = m.recorded() - idle_from
            moving_from, moving_start = m.recorded(), time.monotonic()
            steps = []
            for i in range(1000):
                steps += ["mousemove", "--window", m.window, gx(60 + (i * 3) % 150), gy(30 + (i * 2) % 100),
                          "sleep", "0.02"]
            xdo(*steps)
            moving_seconds = time.monotonic() - moving_start
            time.sleep(1.5)
            moving_bytes = m.recorded() - moving_from
            m.finish()

        # The first frame, over several starts, each closed during the notice.
        first_frames = []
        for i in range(7):
            f = Game(os.path.join(work, f"start{i}"))
            f.at(1.5)
            f.proc.terminate()
            f.proc.wait(timeout=30)
            first_frames.append(f.read_stats()["first_frame_since_launch_us"] / 1000)
        first_frames.sort()

        reference = None
        mines = shutil.which("gnome-mines") or shutil.which("gnome-mines", path="/usr/games")
        if mines:
            home = os.path.join(work, "home")
            os.makedirs(home)
            env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
            ref = subprocess.Popen([mines], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(6)
            if ref.poll() is None:
                reference = measure(ref.pid, 10)
                ref.terminate()
                ref.wait(timeout=10)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)

    print(f"{'screen':<28}{'CPU of one core':>16}   target")
    for name, value in rows:
        print(f"{name:<28}{value:>15.2f}%   {'ok' if value <= 2.0 else 'OVER'} (<= 2 %)")
    if reference is not None:
        print(f"{'gnome-mines idle (reference)':<28}{reference:>15.2f}%")
    print(f"{'frames presented':<28}{stats['frames']:>16}   (whole first run)")
    print(f"{'present time (mean)':<28}{stats['present_mean_us'] / 1000:>14.3f}ms   (< 1 ms)")
    print(f"{'pointer move to frame':<28}{stats['move_delay_mean_us'] / 1000:>14.1f}ms   mean, "
          f"max {stats['move_delay_max_us'] / 1000:.1f} ms (one frame: 16.7 ms), {stats['moves']} moves")
    print(f"{'launch to first frame':<28}{first_frames[len(first_frames) // 2]:>14.1f}ms   median of "
          f"{len(first_frames)} starts, {first_frames[0]:.1f} to {first_frames[-1]:.1f} ms (< 60 ms)")
    print(f"{'peak memory':<28}{memory:>14.1f}MB   (< 20 MB)")
    if recording:
        print(f"{'recording, idle play':<28}{idle_bytes * 3:>10} B/min")
        print(f"{'recording, pointer moving':<28}{moving_bytes * 60 / moving_seconds:>10.0f} B/min")
        print(f"{'recording, the first game':<28}{game_bytes * 60 / game_seconds:>10.0f} B/min   "
              f"({game_bytes} bytes in {game_seconds:.0f} s)")


main()
