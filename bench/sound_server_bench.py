#!/usr/bin/env python3
"""The game on a real sound server: a private PulseAudio with a null sink
(and PipeWire with pipewire-pulse, when it runs here), under Xvfb. CPU of the
game and of the sound server together in the waiting screens, each beside a
floor program measured in the same run (the same wake pattern done
minimally), main-thread wakes per pass, and the delay from a key to its
sound, recorded from the null sink's monitor.
    sound_server_bench.py BUILD_DIR"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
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


DRIVER = {}


def game(folder, server, extra_env=None):
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(build, "KWB.PIC"), folder)
    env = dict(os.environ, SDL_AUDIODRIVER="pulseaudio", PULSE_SERVER=server)
    env.update(extra_env or {})
    env.update(DRIVER)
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
    env = dict(os.environ, SDL_AUDIODRIVER="pulseaudio", PULSE_SERVER=server)
    env.update(DRIVER)
    p = subprocess.Popen([os.path.join(build, "tests", "bench_floor"), mode, str(seconds + 3)], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2)
    value = measure([p.pid] + server_pids, seconds)
    p.wait(timeout=30)
    return value


def click(w, x, y):
    xdo("mousemove", "--window", w, x * 3 + 1, (y * 36 + 18) // 10, "sleep", "0.05", "click", 1)


def key_to_sound(w, server, work):
    """Records the sink's monitor while a key starts a sound: once after
    silence (the stream closed), once a second after a sound (the stream
    still open). The key's moment to the first sound sample, in ms."""
    raw = os.path.join(work, "monitor.raw")
    rec = subprocess.Popen(["parec", "-d", "bench.monitor", "--raw", "--format=float32le", "--rate=48000",
                            "--channels=1", "--latency-msec=2", raw],
                           env=dict(os.environ, PULSE_SERVER=server))
    time.sleep(1.0)

    def delay_of(key, settle):
        before = os.path.getsize(raw)
        xdo("key", "--window", w, key)
        time.sleep(settle)
        data = open(raw, "rb").read()
        samples = struct.unpack(f"<{len(data) // 4}f", data[:len(data) // 4 * 4])
        first = next((i for i in range(before // 4, len(samples)) if abs(samples[i]) > 1e-4), None)
        return None if first is None else (first - before // 4) / 48.0

    closed, opened = [], []
    for _ in range(5):
        d = delay_of("2", 1.0)  # after silence: the stream opens for it
        if d is not None:
            closed.append(d)
        d = delay_of("1", 3.0)  # a second after the glide: the stream is open
        if d is not None:
            opened.append(d)
    rec.send_signal(signal.SIGINT)
    rec.wait(timeout=10)
    return closed, opened


def run_on(name, server, server_pids, work):
    rows = []
    floors = {m: floor(m, 8, server, server_pids) for m in ("quiet", "sounding", "drawing", "changing")}
    g, w = game(os.path.join(work, "game-" + name.split()[0]), server)
    time.sleep(2)
    rows.append(("notice (nothing sounds)", measure([g.pid] + server_pids, 6), floors["quiet"]))
    time.sleep(max(0, 10.5 - 8))
    xdo("key", "--window", w, "Return")
    time.sleep(3)
    click(w, 160, 100)
    time.sleep(3)
    rows.append(("main screen, melody on", measure([g.pid] + server_pids, 8), floors["sounding"]))
    click(w, 17, 14)  # starts the clock
    time.sleep(1)
    s0, t0 = switches(g.pid), time.monotonic()
    rows.append(("clock running, melody on", measure([g.pid] + server_pids, 8), floors["changing"]))
    wakes = (switches(g.pid) - s0) / (time.monotonic() - t0) / 50.0
    # The melody off (options, "Melodie"), then silence: the stream closes.
    click(w, 260, 170)
    time.sleep(1)
    click(w, 75, 137)
    time.sleep(0.5)
    click(w, 170, 18)
    time.sleep(3)
    rows.append(("clock running, silent", measure([g.pid] + server_pids, 8), floors["drawing"]))
    delays, open_delays = key_to_sound(w, server, work)
    g.send_signal(signal.SIGTERM)
    g.wait(timeout=30)
    print(f"{name:<30}{'game+server':>12}{'floor':>8}{'ratio':>8}   target")
    for row, value, fl in rows:
        ratio = value / fl if fl > 0 else float("inf")
        target = 2.0 if row.startswith("clock") else 1.5
        print(f"{row:<30}{value:>11.2f}%{fl:>7.2f}%{ratio:>8.2f}   {'ok' if ratio <= target else 'OVER'} "
              f"(<= {target})")
    print(f"{'main-thread wakes per pass':<30}{wakes:>12.2f}   (<= 2, clock running)")
    for label, d, how in (("key to sound, stream open", open_delays, "a second after a sound"),
                          ("key to sound, stream closed", delays, "after silence")):
        if d:
            print(f"{label:<30}{max(d):>10.1f}ms   max of {len(d)}, {min(d):.1f} to {max(d):.1f} ms, {how} "
                  f"(< 30 ms)")
        else:
            print(f"{label:<30}   not recorded")


def main():
    if not shutil.which("pulseaudio") or not shutil.which("parec"):
        print("sound servers: pulseaudio or parec missing")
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
            run_on("PulseAudio 16, null sink", server, pids, work)
            pulse.kill()
        else:
            print("PulseAudio did not start")
        stop, server, pids = start_pipewire(work)
        if stop:
            print()
            run_on("PipeWire 0.3, pipewire-pulse", server, pids, work)
            # SDL's own PipeWire driver, as it may pick on such a desktop.
            DRIVER.update(SDL_AUDIODRIVER="pipewire", XDG_RUNTIME_DIR=os.path.join(work, "pipewire"))
            print()
            run_on("PipeWire 0.3, SDL's pipewire", server, pids, work)
            DRIVER.clear()
            stop()
        else:
            print("PipeWire: pipewire, wireplumber, pipewire-pulse or dbus-daemon missing")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


main()
