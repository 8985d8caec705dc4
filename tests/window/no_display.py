#!/usr/bin/env python3
"""The windowed program as a user meets it without a display (an ssh session,
a text console): no DISPLAY, no driver forced, its input and output on a
terminal. It shows the notice, takes a key, says that there is no mouse and
ends with 0; its stderr carries only the game's own lines.
    no_display.py TIEFGRAB"""
import os
import pty
import select
import sys
import tempfile
import time


def main():
    program = sys.argv[1]
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER")}
    folder = tempfile.mkdtemp()
    err = open(os.path.join(folder, "err.txt"), "w+")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.dup2(err.fileno(), 2)
        os.execve(program, [program], env)
    out = b""
    sent = False
    deadline = time.time() + 40
    while time.time() < deadline:
        r, _, _ = select.select([fd], [], [], 0.2)
        if r:
            try:
                data = os.read(fd, 4096)
            except OSError:
                break
            if not data:
                break
            out += data
        if not sent and "Taste drücken".encode() in out:
            os.write(fd, b"\r")
            sent = True
    else:
        os.kill(pid, 9)
        print("the game did not end; it printed:", out.decode(errors="replace"))
        return 1
    _, status = os.waitpid(pid, 0)
    text = out.decode(errors="replace").replace("\r", "")
    err.seek(0)
    errors = err.read()
    ok = True
    if "Kein Maus-Treiber erkannt !" not in text:
        print("no message for the missing mouse:", text)
        ok = False
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        print("exit status", status)
        ok = False
    stray = [line for line in errors.splitlines() if not line.startswith("tiefgrab: ")]
    if stray:
        print("stderr carries more than the game's lines:", stray)
        ok = False
    if ok:
        print("without a display: the notice, a key, the message, exit 0")
    return 0 if ok else 1


sys.exit(main())
