#!/usr/bin/env python3
"""The game on a real sound server: a private PulseAudio with a null sink
(and PipeWire with pipewire-pulse, when it runs here), under Xvfb. CPU of the
game and of the sound server together in the waiting screens, each beside a
floor program measured in the same run (the same wake pattern done
minimally), main-thread wakes per pass, and the delay from a key to its
sound, recorded from the null sink's monitor and split with the game's own
log of its keys and tones (TIEFGRAB_STATS) into the key's way into the
program, the game's drawing before the tone, and the tone's way out.
    sound_server_bench.py BUILD_DIR [--keys-only]"""
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

build = os.path.abspath(sys.argv[1])
TICK = os.sysconf("SC_CLK_TCK")


def cpu(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except FileNotFoundError:
            pass
    return total / TICK


def switches(pid):
    """Voluntary context switches of the main thread: its wakes."""
    with open(f"/proc/{pid}/task/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def measure(pids, seconds):
    c0, t0 = cpu(pids), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (cpu(pids) - c0) / (time.monotonic() - t0)


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=False, capture_output=True)


def start_pulse(work):
    run = os.path.join(work, "pulse")
    os.makedirs(run, mode=0o700)
    sock = os.path.join(run, "native")
    env = dict(os.environ, XDG_RUNTIME_DIR=run, HOME=run)
    proc = subprocess.Popen(
        ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr",
         "-L", f"module-native-protocol-unix socket={sock} auth-anonymous=1",
         "-L", "module-null-sink sink_name=bench rate=48000", "-L", "module-always-sink"],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(50):
        if subprocess.run(["pactl", "info"], env=dict(env, PULSE_SERVER=f"unix:{sock}"),
                          capture_output=True).returncode == 0:
            return proc, f"unix:{sock}", [proc.pid]
        time.sleep(0.1)
    proc.kill()
    return None, None, []


def start_pipewire(work):
    """PipeWire with wireplumber and pipewire-pulse, on a private session bus,
    with a null sink as the default: what Debian 12's desktops run."""
    if not all(shutil.which(p) for p in ("pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon")):
        return None, None, []
    run = os.path.join(work, "pipewire")
    os.makedirs(run, mode=0o700)
    bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                         capture_output=True, text=True).stdout.split()
    if len(bus) < 2:
        return None, None, []
    env = dict(os.environ, XDG_RUNTIME_DIR=run, HOME=run, DBUS_SESSION_BUS_ADDRESS=bus[0])
    procs = []
    for name in ("pipewire", "wireplumber", "pipewire-pulse"):
        procs.append(subprocess.Popen([name], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1)
    server = "unix:" + os.path.join(run, "pulse", "native")
    penv = dict(env, PULSE_SERVER=server)
    for _ in range(50):
        if subprocess.run(["pactl", "info"], env=penv, capture_output=True).returncode == 0:
            break
        time.sleep(0.1)
    subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=bench", "rate=48000"], env=penv,
                   capture_output=True)
    subprocess.run(["pactl", "set-default-sink", "bench"], env=penv, capture_output=True)
    stopper = lambda: [p.kill() for p in procs] + [os.kill(int(bus[1]), signal.SIGTERM)]
    return stopper, server, [p.pid for p in procs]


# The game's and the floor's surroundings for the server measured: the
# driver the floor uses (the one the game picks) and, for PipeWire, where
# its socket is. SDL_AUDIODRIVER given to the game only where it says so.
DRIVER = {}
GAME_ENV = {}
KEYS_ONLY = "--keys-only" in sys.argv  # only key to sound, with more keys
KEYS = 15 if KEYS_ONLY else 5


def game(folder, server, extra_env=None):
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(build, "KWB.PIC"), folder)
    env = dict(os.environ, PULSE_SERVER=server, TIEFGRAB_STATS=os.path.join(folder, "stats.txt"))
    env.pop("SDL_AUDIODRIVER", None)
    env.update(extra_env or {})
    env.update(GAME_ENV)
    proc = subprocess.Popen([os.path.join(build, "tiefgrab")], cwd=folder, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        out = subprocess.run(["xdotool", "search", "--pid", str(proc.pid), "--name", "^Tiefgrab$"],
                             capture_output=True, text=True).stdout.split()
        if out:
            return proc, out[0]
        time.sleep(0.05)
    raise RuntimeError("no window")


def floor(mode, seconds, server, server_pids):
    env = dict(os.environ, PULSE_SERVER=server)
    env.update(DRIVER)
    p = subprocess.Popen([os.path.join(build, "tests", "bench_floor"), mode, str(seconds + 3)], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2)
    value = measure([p.pid] + server_pids, seconds)
    p.wait(timeout=30)
    return value


def click(w, x, y):
    xdo("mousemove", "--window", w, x * 3 + 1, (y * 36 + 18) // 10, "sleep", "0.05", "click", 1)


class SampleSpec(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]


class BufferAttr(ctypes.Structure):
    _fields_ = [(n, ctypes.c_uint32) for n in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]


class Recorder:
    """Records the sink's monitor in pieces of 2 ms and keeps the moments
    sounds begin after silence: a piece's samples are dated back from the
    moment it was read, so the figure includes the delivery of the piece."""
    CHUNK = 96

    def __init__(self, server):
        lib = ctypes.CDLL("libpulse-simple.so.0")
        lib.pa_simple_new.restype = ctypes.c_void_p
        lib.pa_simple_new.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
                                      ctypes.c_char_p, ctypes.POINTER(SampleSpec), ctypes.c_void_p,
                                      ctypes.POINTER(BufferAttr), ctypes.POINTER(ctypes.c_int)]
        lib.pa_simple_read.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                                       ctypes.POINTER(ctypes.c_int)]
        lib.pa_simple_free.argtypes = [ctypes.c_void_p]
        self.lib = lib
        err = ctypes.c_int()
        spec = SampleSpec(5, 48000, 1)  # PA_SAMPLE_FLOAT32LE, mono
        attr = BufferAttr(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, self.CHUNK * 4)
        self.stream = lib.pa_simple_new(server.encode(), b"bench", 2, b"bench.monitor", b"monitor",
                                        ctypes.byref(spec), None, ctypes.byref(attr), ctypes.byref(err))
        if not self.stream:
            raise RuntimeError(f"recording the monitor failed ({err.value})")
        self.onsets = []
        self.running = True
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        piece = (ctypes.c_float * self.CHUNK)()
        err = ctypes.c_int()
        last_loud = 0.0
        while self.running:
            if self.lib.pa_simple_read(self.stream, piece, self.CHUNK * 4, ctypes.byref(err)) < 0:
                break
            now = time.monotonic()
            for k in range(self.CHUNK):
                if abs(piece[k]) > 1e-4:
                    moment = now - (self.CHUNK - k) / 48000.0
                    if moment - last_loud > 0.05:
                        self.onsets.append(moment)
                    last_loud = now
                    break

    def close(self):
        self.running = False
        self.thread.join(timeout=2)
        self.lib.pa_simple_free(self.stream)


class Keys:
    """Keys through XTest on a connection kept open, so that a key's moment
    is when it was sent, not when a helper program got going."""

    def __init__(self):
        x, xt = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xt.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x, self.xt = x, xt
        self.display = x.XOpenDisplay(None)

    def press(self, name):
        """Presses and releases a key; the moment the press was sent (the
        game may have it before the server's answer to the sync is back)."""
        code = self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))
        moment = time.monotonic()
        self.xt.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.x.XSync(self.display, 0)
        self.xt.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x.XSync(self.display, 0)
        return moment

    def close(self):
        self.x.XCloseDisplay(self.display)


def key_to_sound(w, server):
    """Keys that start a sound, each after silence: "2" after a second (the
    stream has closed), "1" a second after the glide ended (the stream is
    still open). Returns the moments the X server had them and the moments
    the sink's monitor heard a sound begin."""
    xdo("windowfocus", "--sync", w)
    rec, keys = Recorder(server), Keys()
    time.sleep(1.0)
    pressed = []
    for _ in range(KEYS):
        for key, settle in (("2", 1.0), ("1", 3.0)):
            pressed.append((key, keys.press(key)))
            time.sleep(settle)
    rec.close()
    keys.close()
    return pressed, rec.onsets


def read_stats(path):
    out = {}
    with open(path) as f:
        for line in f:
            name, *values = line.split()
            out[name] = [int(v) if v.isdigit() else v for v in values]
    return out


def split_delays(pressed, onsets, stats):
    """For each key: to the program's key, to its tone, to the sound; ms."""
    def first_after(moments, t, limit=0.5):
        return next((m for m in moments if t <= m < t + limit), None)

    keys_in = [n / 1e9 for n in stats.get("key_ns", [])]
    tones = [n / 1e9 for n in stats.get("tone_ns", [])]
    rows = {"2": [], "1": []}
    for key, t in pressed:
        arrived, tone, heard = first_after(keys_in, t), first_after(tones, t), first_after(onsets, t)
        if None not in (arrived, tone, heard) and heard >= tone:
            rows[key].append(((arrived - t) * 1000, (tone - t) * 1000, (heard - t) * 1000, (heard - tone) * 1000))
    return rows


def run_on(name, server, server_pids, work):
    rows = []
    modes = () if KEYS_ONLY else ("quiet", "sounding", "drawing", "changing")
    floors = {m: floor(m, 8, server, server_pids) for m in modes}
    folder = os.path.join(work, "game-" + "".join(c if c.isalnum() else "-" for c in name))
    g, w = game(folder, server)

    def row(label, seconds, mode):
        if KEYS_ONLY:
            time.sleep(seconds)  # the screens keep their timing
        else:
            rows.append((label, measure([g.pid] + server_pids, seconds), floors[mode]))

    time.sleep(2)
    row("notice (nothing sounds)", 6, "quiet")
    time.sleep(max(0, 10.5 - 8))
    xdo("key", "--window", w, "Return")
    time.sleep(3)
    click(w, 160, 100)
    time.sleep(3)
    row("main screen, melody on", 8, "sounding")
    click(w, 17, 14)  # starts the clock
    time.sleep(1)
    s0, t0 = switches(g.pid), time.monotonic()
    row("clock running, melody on", 8, "changing")
    wakes = (switches(g.pid) - s0) / (time.monotonic() - t0) / 50.0
    # The melody off (options, "Melodie"), then silence: the stream closes.
    click(w, 260, 170)
    time.sleep(1)
    click(w, 75, 137)
    time.sleep(0.5)
    click(w, 170, 18)
    time.sleep(3)
    row("clock running, silent", 8, "drawing")
    pressed, onsets = key_to_sound(w, server)
    g.send_signal(signal.SIGTERM)
    g.wait(timeout=30)
    stats = read_stats(os.path.join(folder, "stats.txt"))
    delays = split_delays(pressed, onsets, stats)
    print(f"{name:<30}{'game+server':>12}{'floor':>8}{'ratio':>8}   target   "
          f"(the game's audio driver: {' '.join(map(str, stats.get('audio_driver', ['?'])))})")
    for row, value, fl in rows:
        ratio = value / fl if fl > 0 else float("inf")
        target = 2.0 if row.startswith("clock") else 1.5
        print(f"{row:<30}{value:>11.2f}%{fl:>7.2f}%{ratio:>8.2f}   {'ok' if ratio <= target else 'OVER'} "
              f"(<= {target})")
    if not KEYS_ONLY:
        print(f"{'main-thread wakes per pass':<30}{wakes:>12.2f}   (<= 2, clock running)")
    for key, label in (("1", "stream open"), ("2", "stream closed")):
        d = delays[key]
        if not d:
            print(f"key to sound, {label}: not recorded")
            continue
        spread = lambda values: f"{min(values):.1f}-{max(values):.1f}"
        # The window's part: the key's way in and the sound's way out. The
        # game's own part, its drawing before the tone, is the DOS program's.
        ours = [r[0] + r[3] for r in d]
        verdict = "ok" if max(ours) < 30 else "OVER"
        print(f"{'key to sound, ' + label:<30}{max(ours):>10.1f}ms   {verdict} (< 30 ms), max of {len(d)}: key to the "
              f"program {spread([r[0] for r in d])} + tone to sound {spread([r[3] for r in d])}; with the game's "
              f"drawing before the tone ({spread([r[1] - r[0] for r in d])}) {spread([r[2] for r in d])}")


def main():
    if not shutil.which("pulseaudio") or not shutil.which("pactl"):
        print("sound servers: pulseaudio or pactl missing")
        return
    rfd, wfd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x1024x24", "-ac", "-nolisten",
                             "tcp", "-noreset"], pass_fds=(wfd,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(wfd)
    with os.fdopen(rfd) as f:
        os.environ["DISPLAY"] = ":" + f.readline().strip()
    work = tempfile.mkdtemp()
    try:
        pulse, server, pids = start_pulse(work)
        if pulse:
            DRIVER.update(SDL_AUDIODRIVER="pulseaudio")
            run_on("PulseAudio 16, null sink", server, pids, work)
            pulse.kill()
        else:
            print("PulseAudio did not start")
        stop, server, pids = start_pipewire(work)
        if stop:
            # The game's own choice there (SDL's PipeWire driver), and the
            # PulseAudio driver through pipewire-pulse, as SDL would pick.
            socket = {"XDG_RUNTIME_DIR": os.path.join(work, "pipewire")}
            for name, driver, forced in (("PipeWire 0.3, its own choice", "pipewire", {}),
                                         ("PipeWire 0.3, pipewire-pulse", "pulseaudio",
                                          {"SDL_AUDIODRIVER": "pulseaudio"})):
                DRIVER.clear()
                DRIVER.update(socket, SDL_AUDIODRIVER=driver)
                GAME_ENV.clear()
                GAME_ENV.update(socket, **forced)
                print()
                run_on(name, server, pids, work)
            stop()
        else:
            print("PipeWire: pipewire, wireplumber, pipewire-pulse or dbus-daemon missing")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
