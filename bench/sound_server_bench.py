#!/usr/bin/env python3
"""The game on a real sound server, in rounds, each on a freshly started
server: a private PulseAudio with a null sink, then PipeWire with
wireplumber and pipewire-pulse (the game's own choice of driver there, and
SDL's PulseAudio driver through pipewire-pulse), all under Xvfb. The CPU of
the game, the sound server and the X server together in the waiting
screens, beside floors that share nothing with the game: plain Xlib
(bench/floor_window.c) for the window, the server's own player for the
sound (pacat, or pw-cat on PipeWire's own protocol) playing a square wave
at the game's latency. Then the main thread's wakes per pass and the delay
from a key to its sound, recorded from the null sink's monitor and split
with the game's own log of its keys and tones (TIEFGRAB_STATS) into the
key's way into the program, the game's drawing before the tone, and the
tone's way out. Every row gives the median of the rounds and their spread,
and says when it is not to be trusted: the rounds disagree, or the server
was busy before anything was connected to it. Last, PulseAudio is restarted
while the melody plays: the game's stream is open again on the new server
within a second and the melody goes on at its place.
    sound_server_bench.py BUILD_DIR [--rounds N] [--keys-only] [--threads] [--game OTHER_BUILD_DIR]
(--game: the game of another build, beside this build's floors.)"""
import ctypes
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

build = os.path.abspath(sys.argv[1])
game_build = os.path.abspath(sys.argv[sys.argv.index("--game") + 1]) if "--game" in sys.argv else build
ROUNDS = int(sys.argv[sys.argv.index("--rounds") + 1]) if "--rounds" in sys.argv else 3
KEYS_ONLY = "--keys-only" in sys.argv  # only key to sound, with more keys
THREADS = "--threads" in sys.argv  # every row with its busiest threads
KEYS = 10 if KEYS_ONLY else 5  # pairs of keys a round
SECONDS = 6
TARGET = 1.3  # times the floor
# Below this much of a core apart the game is at its floor whatever the
# ratio: a stray wake of the server or of the X server in one round.
NOISE = 0.05
IDLE_SERVER = 0.5  # % of a core: a server busier than this with nothing connected disturbs the round


def switches(pid):
    """Voluntary context switches of the main thread: its wakes."""
    with open(f"/proc/{pid}/task/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=False, capture_output=True)


def square_wave(path, seconds=40):
    """A 440 Hz square wave at a fifth of full scale, 48 kHz float mono WAV."""
    n = 48000 * seconds
    period = 48000 / 440
    one = struct.pack("<f", 0.2)
    other = struct.pack("<f", -0.2)
    data = b"".join(one if (i % period) < period / 2 else other for i in range(int(period * 440)))
    data = (data * (seconds + 1))[:n * 4]
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 3, 1, 48000, 48000 * 4, 4, 32))
        f.write(b"data" + struct.pack("<I", len(data)) + data)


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
            return lambda: (proc.kill(), proc.wait()), f"unix:{sock}", [proc.pid]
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

    def stop():
        for p in procs:
            p.kill()
            p.wait()
        os.kill(int(bus[1]), signal.SIGTERM)
    return stop, server, [p.pid for p in procs]


class Setup:
    """One server and the way the game and the floors reach it."""

    def __init__(self, name, start, game_env, native):
        self.name, self.start, self.game_env, self.native = name, start, game_env, native


def game_env(server, setup, socket_env, folder):
    """The game's surroundings: SDL_AUDIODRIVER only where the setup says."""
    env = dict(os.environ, PULSE_SERVER=server, TIEFGRAB_STATS=os.path.join(folder, "stats.txt"))
    env.pop("SDL_AUDIODRIVER", None)
    env.update(socket_env, **setup.game_env)
    return env


def game(folder, server, setup, socket_env):
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(build, "KWB.PIC"), folder)
    env = game_env(server, setup, socket_env, folder)
    proc = subprocess.Popen([os.path.join(game_build, "tiefgrab")], cwd=folder, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        out = subprocess.run(["xdotool", "search", "--pid", str(proc.pid), "--name", "^Tiefgrab$"],
                             capture_output=True, text=True).stdout.split()
        if out:
            return proc, out[0]
        time.sleep(0.05)
    raise RuntimeError("no window")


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
    still open). Returns the moments the keys were sent and the moments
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


# The game's screens, the floor of each (the window floor's mode, and
# whether a square wave sounds beside it) and how long it is measured.
ROWS = [("notice (nothing sounds)", "blink", False), ("main screen, melody on", "quiet", True),
        ("clock running, melody on", "drawing", True), ("clock running, silent", "drawing", False)]


def launches(setup, server, socket_env, work, seen, count=3):
    """Launch to the notice on the screen, looked at from outside, with the
    sound server there (the sound starts after the notice is up)."""
    for i in range(count):
        folder = os.path.join(work, f"start{i}")
        os.makedirs(folder)
        shutil.copy(os.path.join(build, "KWB.PIC"), folder)
        out = subprocess.run([os.path.join(build, "bench", "first_picture"), *measure.NOTICE_AREA,
                              os.path.join(game_build, "tiefgrab")], cwd=folder,
                             env=game_env(server, setup, socket_env, folder), capture_output=True,
                             text=True).stdout.split()
        if out and out[-1] != "none":
            seen.add(float(out[-1]))
        time.sleep(0.3)


def one_round(setup, top, r, xvfb, rows, floors, idle, wakes, delays, facts, seen):
    """A round on a fresh server, measured alone before anything connects
    and again when everything has gone: the busier of the two is the
    round's idle server (a server that stays busy after its clients, or
    was busy before them, disturbs every row of the round)."""
    work = tempfile.mkdtemp(dir=top)
    stop, server, server_pids = setup.start(work)
    if not stop:
        return False
    socket_env = {"XDG_RUNTIME_DIR": os.path.join(work, "pipewire")} if "PipeWire" in setup.name else {}
    try:
        time.sleep(1)
        before = measure.measure(server_pids, 3)
        round_body(setup, top, r, xvfb, rows, floors, wakes, delays, facts, seen, work, server, server_pids,
                   socket_env)
        time.sleep(1)
        after = measure.measure(server_pids, 3)
        idle.add(*max(before, after, key=lambda m: m[0]))
        return True
    finally:
        stop()


def round_body(setup, top, r, xvfb, rows, floors, wakes, delays, facts, seen, work, server, server_pids,
               socket_env):
    pids = server_pids + [xvfb.pid]
    folder = os.path.join(work, f"game{r}")
    g, w = game(folder, server, setup, socket_env)

    def row(label, seconds):
        if KEYS_ONLY:
            time.sleep(seconds)  # the screens keep their timing
            return
        value, detail = measure.measure([g.pid] + pids, seconds)
        rows[label].add(value, detail)

    time.sleep(2)
    row(ROWS[0][0], SECONDS)
    time.sleep(max(0, 10.5 - 2 - SECONDS))
    xdo("key", "--window", w, "Return")
    time.sleep(3)
    click(w, 160, 100)
    time.sleep(3)
    row(ROWS[1][0], SECONDS)
    click(w, 17, 14)  # starts the clock
    time.sleep(1)
    s0, t0 = switches(g.pid), time.monotonic()
    row(ROWS[2][0], SECONDS)
    wakes.add((switches(g.pid) - s0) / (time.monotonic() - t0) / 50.0)
    # The melody off (options, "Melodie"), then silence: the stream closes.
    click(w, 260, 170)
    time.sleep(1)
    click(w, 75, 137)
    time.sleep(0.5)
    click(w, 170, 18)
    time.sleep(3)
    row(ROWS[3][0], SECONDS)
    pressed, onsets = key_to_sound(w, server)
    g.send_signal(signal.SIGTERM)
    g.wait(timeout=30)
    launches(setup, server, socket_env, work, seen)
    stats = measure.read_stats(os.path.join(folder, "stats.txt"))
    for key, found in split_delays(pressed, onsets, stats).items():
        delays[key] += found
    # A build from before its stats named the buffers had these.
    driver = stats.get("audio_driver", "?")
    facts.update(driver=driver, samples=stats.get("audio_buffer_samples") or (256 if driver == "pipewire" else 240),
                 latency=stats.get("pulse_latency_ms") or 20)
    if KEYS_ONLY:
        return

    # The floors, at the latency the game's stream had.
    wave = os.path.join(top, "square.wav")
    if setup.native:
        player = ["pw-cat", "--playback", f"--latency={facts['samples']}", wave]
    else:
        player = ["pacat", f"--latency-msec={facts['latency']}", "--file-format=wav", wave]
    penv = dict(os.environ, PULSE_SERVER=server, **socket_env)
    for mode in floors:
        window_mode, sounding = mode
        procs = [subprocess.Popen([os.path.join(build, "bench", "floor_window"), window_mode,
                                   str(SECONDS + 3)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
        if sounding:
            procs.append(subprocess.Popen(player, env=penv, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL))
        time.sleep(1.5)
        value, detail = measure.measure([p.pid for p in procs] + pids, SECONDS)
        if any(p.poll() is not None for p in procs):
            raise RuntimeError(f"a floor program ended early: {procs[-1].args}")
        floors[mode].add(value, detail)
        for p in procs:
            if p.poll() is None:
                p.terminate()
            p.wait(timeout=30)


def report(setup, rows, floors, idle, wakes, delays, facts, seen):
    busy = [v for v in idle.values if v > IDLE_SERVER]
    how = f"pw-cat --latency={facts.get('samples')}" if setup.native else \
        f"pacat --latency-msec={facts.get('latency')}"
    print(f"{setup.name}: the game's audio driver {facts.get('driver', '?')}, buffers of "
          f"{facts.get('samples', '?')} samples, PULSE_LATENCY_MSEC {facts.get('latency', '?')}; "
          f"the floors' sound: {how}")
    print(f"  the server alone, nothing connected (before and after each round): {idle.median:.2f}% "
          f"({idle.spread()})" + (f"  (?) busy in {len(busy)} of {len(idle.values)} rounds: every row of those "
                                  f"is disturbed; the busiest: {measure.threads_text(idle.worst()[1])}" if busy else ""))
    if not KEYS_ONLY:
        print(f"  {'screen (game+servers)':<28}{'game':>7}{'floor':>8}{'ratio':>7}   target     "
              f"spreads of {len(idle.values)} rounds: game; floor (at the floor also: within {NOISE}% of it)")
        for label, window_mode, sounding in ROWS:
            g, f = rows[label], floors[(window_mode, sounding)]
            if not g.values:
                continue
            ratio = g.median / f.median if f.median > 0 else float("inf")
            doubt = g.unsteady() or f.unsteady() or busy
            verdict = "ok" if ratio <= TARGET or g.median - f.median <= NOISE else "OVER"
            print(f"  {label:<28}{g.median:6.2f}%{f.median:7.2f}%{ratio:7.2f}   {verdict:<4} (<= {TARGET})  "
                  f"{g.spread()}; {f.spread()} ({window_mode}{' + sound' if sounding else ''})"
                  f"{' (?)' if doubt else ''}")
            for which, r in (("game", g), ("floor", f)):
                if THREADS:
                    print(f"      the {which}'s threads in the last round: {measure.threads_text(r.details[-1], 6)}")
                if r.unsteady():
                    value, detail = r.worst()
                    print(f"      (?) the {which}'s rounds disagree; the farthest, {value:.2f}%: "
                          f"{measure.threads_text(detail)}")
        print(f"  {'main-thread wakes per pass':<28}{wakes.median:6.2f}    (<= 2, clock running) "
              f"{wakes.spread('')}")
    if seen.values:
        print(f"  {'launch to notice seen':<28}{seen.median:>6.1f}ms  {'ok' if seen.median < 60 else 'OVER'} "
              f"(< 60 ms), median of {len(seen.values)} starts, {seen.spread('ms')}")
    for key, label in (("1", "stream open"), ("2", "stream closed")):
        d = delays[key]
        if not d:
            print(f"  key to sound, {label}: not recorded")
            continue
        spread = lambda values: f"{min(values):.1f}-{max(values):.1f}"
        # The window's part: the key's way in and the sound's way out. The
        # game's own part, its drawing before the tone, is the DOS program's.
        ours = sorted(r[0] + r[3] for r in d)
        median = ours[len(ours) // 2]
        verdict = "ok" if ours[-1] < 40 else "OVER"
        # One key far behind the others: the machine was busy then.
        alone = " (?) the latest far behind the rest" if len(ours) > 2 and ours[-1] > 2 * max(median, ours[-2]) \
            else ""
        print(f"  {'key to sound, ' + label:<28}{ours[-1]:>6.1f}ms  {verdict} (< 40 ms), max of {len(d)} (median "
              f"{median:.1f}): key to the program {spread([r[0] for r in d])} + tone to sound "
              f"{spread([r[3] for r in d])}; with the game's drawing before the tone "
              f"({spread([r[1] - r[0] for r in d])}) {spread([r[2] for r in d])}{alone}")


class SampleRecorder(Recorder):
    """Keeps every piece of the monitor with the moment it was read."""

    def loop(self):
        piece = (ctypes.c_float * self.CHUNK)()
        err = ctypes.c_int()
        self.pieces = []
        while self.running:
            if self.lib.pa_simple_read(self.stream, piece, self.CHUNK * 4, ctypes.byref(err)) < 0:
                break
            self.pieces.append((time.monotonic(), list(piece)))

    def notes(self):
        """The notes heard: (moment they began, Hz), from the upward zero
        crossings, three periods of one frequency at least. The samples are
        dated by their place in the recording, from the piece read soonest
        after its last sample: the moments a piece was read jitter."""
        start = min(read - (i + 1) * self.CHUNK / 48000.0 for i, (read, _) in enumerate(self.pieces))
        last, runs = None, []
        previous = 0.0
        for i, (_, samples) in enumerate(self.pieces):
            for k, v in enumerate(samples):
                if previous < 0 <= v:
                    t = start + (i * self.CHUNK + k) / 48000.0
                    if last is not None and t - last < 0.02:
                        f = 1.0 / (t - last)
                        if runs and abs(f - runs[-1][1]) / f < 0.015 and last - runs[-1][2] < 0.002:
                            runs[-1][1:] = [(runs[-1][1] * runs[-1][3] + f) / (runs[-1][3] + 1), t, runs[-1][3] + 1]
                        else:
                            runs.append([last, f, t, 1])
                    last = t
                previous = v
        return [(r[0], r[1]) for r in runs if r[3] >= 3]


def heard_after(notes, changes):
    """The median time from the game's speaker change to the note heard."""
    delays = []
    for start, hz in notes:
        made = [t for t, h in changes if h and abs(h - hz) / hz < 0.02 and start - 0.3 <= t <= start]
        if made:
            delays.append(start - made[-1])
    delays.sort()
    return delays[len(delays) // 2] * 1000 if delays else None


def server_restart(work):
    """The melody plays while PulseAudio is killed and started again on its
    socket: how soon the game's stream is open again on the new server, and
    whether the melody goes on at its place (its notes heard as long after
    the game made them as before)."""
    setup = Setup("PulseAudio 16, null sink", start_pulse, {}, False)
    stop, server, pids = start_pulse(work)
    if not stop:
        print("PulseAudio restart: PulseAudio did not start")
        return
    folder = os.path.join(work, "game-restart")
    g, w = game(folder, server, setup, {})
    time.sleep(11)
    xdo("key", "--window", w, "Return")
    time.sleep(3)
    click(w, 160, 100)
    time.sleep(2)
    rec = SampleRecorder(server)
    time.sleep(5)
    rec.close()
    stop()
    killed = time.monotonic()
    time.sleep(0.5)
    shutil.rmtree(os.path.join(work, "pulse"))
    stop, server, pids = start_pulse(work)
    back = time.monotonic()
    rec2 = SampleRecorder(server)
    time.sleep(8)
    rec2.close()
    g.send_signal(signal.SIGTERM)
    g.wait(timeout=30)
    if stop:
        stop()
    stats = measure.read_stats(os.path.join(folder, "stats.txt"))
    spoken = stats.get("speaker_ns_hz", [])
    spoken = [spoken] if isinstance(spoken, str) else spoken
    changes = [(int(ns) / 1e9, int(hz)) for ns, hz in (p.split(":") for p in spoken)]
    reopened = [n / 1e9 for n in stats.get("stream_ns", []) if n / 1e9 > killed]
    before, after = heard_after(rec.notes(), changes), heard_after(rec2.notes(), changes)
    print(f"PulseAudio restart during the melody: the server answered again {back - killed:.2f} s after the kill")
    if reopened:
        delay = (reopened[0] - back) * 1000
        print(f"{'  stream open again':<30}{delay:>10.0f}ms   {'ok' if delay <= 1000 else 'OVER'} (within a second "
              f"of the server's return)")
    else:
        print(f"{'  stream open again':<30}     never   OVER (within a second of the server's return)")
    if before is None or after is None:
        print(f"{'  the melody at its place':<30}  not heard   OVER (before: {before}, after: {after})")
    else:
        print(f"{'  the melody at its place':<30}{abs(after - before):>10.1f}ms   "
              f"{'ok' if abs(after - before) < 50 else 'OVER'} (< 50 ms): its notes heard {before:.0f} ms after "
              f"the game made them before the restart, {after:.0f} ms after it")


def main():
    if not shutil.which("pulseaudio") or not shutil.which("pactl"):
        print("sound servers: pulseaudio or pactl missing")
        return
    xvfb = measure.start_xvfb()
    work = tempfile.mkdtemp()
    square_wave(os.path.join(work, "square.wav"))
    setups = [Setup("PulseAudio 16, null sink", start_pulse, {}, False)]
    if all(shutil.which(p) for p in ("pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon", "pw-cat")):
        setups += [Setup("PipeWire 0.3, its own choice", start_pipewire, {}, True),
                   Setup("PipeWire 0.3, pipewire-pulse", start_pipewire, {"SDL_AUDIODRIVER": "pulseaudio"}, False)]
    else:
        print("PipeWire: pipewire, wireplumber, pipewire-pulse, pw-cat or dbus-daemon missing")
    try:
        for setup in setups:
            rows = {label: measure.Row(label) for label, _, _ in ROWS}
            floors = {(m, s): measure.Row(m) for _, m, s in ROWS}
            idle, wakes = measure.Row("idle"), measure.Row("wakes")
            delays, facts, seen = {"1": [], "2": []}, {}, measure.Row("launch")
            for r in range(ROUNDS):
                if not one_round(setup, work, r, xvfb, rows, floors, idle, wakes, delays, facts, seen):
                    print(f"{setup.name}: the server did not start")
                    break
                print(f"  ({setup.name}: round {r + 1} of {ROUNDS} done)", flush=True)
            if idle.values:
                report(setup, rows, floors, idle, wakes, delays, facts, seen)
            print(flush=True)
        server_restart(work)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
