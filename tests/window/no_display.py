#!/usr/bin/env python3
"""The windowed program as a user meets it without a display (an ssh session,
a text console): no DISPLAY, no driver forced. On a terminal it shows the
notice, takes a key, says that there is no mouse and ends with 0; its stderr
carries only the game's own lines, one of them saying what happens. With
endless input (< /dev/zero) it ends the same way, with no more memory than
on the terminal and under 20 MB (a sanitizer's build: the comparison only).
A DISPLAY or WAYLAND_DISPLAY that names a display nobody serves is said so.
    no_display.py TIEFGRAB [--sanitized]"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time

PEAK_MEMORY_KB = 20 * 1024
MORE_THAN_ON_A_TERMINAL_KB = 2 * 1024


def peak_memory(pid, peak, program):
    """The program's peak memory so far, as the kernel keeps it (once the
    child is the program, not the test's copy before exec)."""
    try:
        if os.path.realpath("/proc/%d/exe" % pid) != os.path.realpath(program):
            return peak
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return max(peak, int(line.split()[1]))
    except OSError:
        pass
    return peak


def environment():
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER")}


def check_end(text, errors, status, problems):
    if "Kein Maus-Treiber erkannt !" not in text:
        problems.append("no message for the missing mouse: " + text)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        problems.append("exit status %d" % status)
    stray = [line for line in errors.splitlines() if not line.startswith("tiefgrab: ")]
    if stray:
        problems.append("stderr carries more than the game's lines: %r" % stray)
    if "then ends" not in errors:
        problems.append("stderr does not say that the game will end: %r" % errors)


def on_a_terminal(program, problems):
    peak = 0
    folder = tempfile.mkdtemp()
    err = open(os.path.join(folder, "err.txt"), "w+")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.dup2(err.fileno(), 2)
        os.execve(program, [program], environment())
    out = b""
    sent = 0.0
    deadline = time.time() + 30
    while time.time() < deadline:
        peak = peak_memory(pid, peak, program)
        r, _, _ = select.select([fd], [], [], 0.2)
        if r:
            try:
                data = os.read(fd, 4096)
            except OSError:
                break
            if not data:
                break
            out += data
        # A key typed before the game empties its key buffer does not count:
        # the player presses again until it goes on.
        waiting = "Taste drücken".encode() in out and b"Maus-Treiber" not in out
        if waiting and time.time() > sent + 1:
            os.write(fd, b"\r")
            sent = time.time()
    else:
        os.kill(pid, 9)
        problems.append("on a terminal the game did not end; it printed: " + out.decode(errors="replace"))
        return peak
    _, status = os.waitpid(pid, 0)
    err.seek(0)
    check_end(out.decode(errors="replace").replace("\r", ""), err.read(), status, problems)
    return peak


def endless_input(program, problems, terminal_peak, sanitized):
    folder = tempfile.mkdtemp()
    with open("/dev/zero", "rb") as zero, open(os.path.join(folder, "out.txt"), "w+") as out, \
            open(os.path.join(folder, "err.txt"), "w+") as err:
        p = subprocess.Popen([program], stdin=zero, stdout=out, stderr=err, cwd=folder, env=environment())
        peak = 0
        deadline = time.time() + 30
        while time.time() < deadline:
            peak = peak_memory(p.pid, peak, program)
            pid, status = os.waitpid(p.pid, os.WNOHANG)
            if pid:
                break
            time.sleep(0.1)
        else:
            p.kill()
            p.wait()
            problems.append("with endless input the game did not end (%d kB at its peak)" % peak)
            return
        out.seek(0)
        err.seek(0)
        check_end(out.read(), err.read(), status, problems)
        if peak > terminal_peak + MORE_THAN_ON_A_TERMINAL_KB:
            problems.append("endless input took %d kB at the peak, on a terminal %d kB" % (peak, terminal_peak))
        if peak > PEAK_MEMORY_KB and not sanitized:
            problems.append("endless input took %d kB at the peak (at most %d)" % (peak, PEAK_MEMORY_KB))
        print("peak memory: %d kB on a terminal, %d kB with endless input" % (terminal_peak, peak))


def displays_nobody_serves(program, problems):
    """An ssh session's stale DISPLAY, a WAYLAND_DISPLAY left behind: the
    game names the display that did not answer."""
    number = next(n for n in range(873, 999) if not os.path.exists("/tmp/.X11-unix/X%d" % n))
    runtime = tempfile.mkdtemp()  # a login's runtime folder, no compositor in it
    for name, value, said in (("DISPLAY", ":%d" % number, "no X server answers at DISPLAY=:%d" % number),
                              ("WAYLAND_DISPLAY", "wayland-gone", "no Wayland compositor answers at "
                               "WAYLAND_DISPLAY=wayland-gone")):
        folder = tempfile.mkdtemp()
        env = dict(environment(), XDG_RUNTIME_DIR=runtime, **{name: value})
        p = subprocess.run([program], stdin=subprocess.DEVNULL, capture_output=True, text=True, cwd=folder,
                           env=env, timeout=30)
        if said not in p.stderr:
            problems.append("%s=%s: stderr does not say %r: %r" % (name, value, said, p.stderr))
        check_end(p.stdout, p.stderr, p.returncode << 8, problems)


def main():
    program = os.path.abspath(sys.argv[1])
    problems = []
    terminal_peak = on_a_terminal(program, problems)
    endless_input(program, problems, terminal_peak, "--sanitized" in sys.argv[2:])
    displays_nobody_serves(program, problems)
    for p in problems:
        print(p)
    if not problems:
        print("without a display: the notice, a key, the message, exit 0; endless input the same")
    return 1 if problems else 0


sys.exit(main())
