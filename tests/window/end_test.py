#!/usr/bin/env python3
"""The windowed game told to end while it plays, each game on an Xvfb of its
own, in the options dialog with the mine percentage raised (a change only in
memory). SIGTERM, SIGHUP and the display's loss: KWB.DAT (with the change)
and KWB.Hai are written within 0.2 s and the game ends with 0 within 0.5 s.
The window destroyed by another program ends as the display's loss does.
The window's close: the files within 0.2 s, before its goodbye. A logout's
race, many times, in the options and in the notice (before the settings are
read, when nothing is written): SIGTERM, then the X server killed 0 to 50 ms
later; the game always ends with 0 within a second, its files whole, and
never spins.
All moments are the program's own: the files' times as it wrote them, its
end as its parent saw it, each against the moment the test acted.
    end_test.py BUILD_DIR [RACES]"""
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

FILES_WITHIN = 0.2
END_WITHIN = 0.5
RACE_END_WITHIN = 1.0
AT_ONCE = 8  # games driven side by side
# What a folder holds before a game that is ended in its notice.
SEEDED = {"KWB.DAT": b"5\r\n5\r\n5\r\n8\r\nq.\r\nw.\r\n",
          "KWB.Hai": b"".join(b"Anna      \r\n" + bytes([(ord("7") - 100) % 256]) + b"\r\n" for _ in range(48))}


def start_xvfb(log):
    """A display of its own that stays up between clients (see xvfb.sh)."""
    read, write = os.pipe()
    x = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-ac", "-nolisten", "tcp",
                          "-noreset"],
                         pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=log)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("no Xvfb display could be started")
        number += chunk
    os.close(read)
    return x, ":" + number.decode().strip()


class Game:
    def __init__(self, build, work, name):
        self.name = name
        self.folder = os.path.join(work, name)
        os.makedirs(os.path.join(self.folder, "home"))
        os.symlink(os.path.join(build, "KWB.PIC"), os.path.join(self.folder, "KWB.PIC"))
        with open(os.path.join(self.folder, "xvfb.txt"), "w") as log:
            self.xvfb, self.display = start_xvfb(log)
        self.env = dict(os.environ, DISPLAY=self.display, HOME=os.path.join(self.folder, "home"),
                        SDL_AUDIODRIVER="dummy", XDG_CONFIG_HOME="")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.out = open(os.path.join(self.folder, "out.txt"), "w")
        self.err = open(os.path.join(self.folder, "err.txt"), "w")
        self.process = subprocess.Popen([os.path.join(build, "tiefgrab")], cwd=self.folder, env=self.env,
                                        stdout=self.out, stderr=self.err)
        self.ended_at = None
        self.waiter = threading.Thread(target=self._wait)
        self.waiter.start()
        self.window = None
        self.seeded = False

    def _wait(self):
        self.process.wait()
        self.ended_at = time.time()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout

    def click(self, x, y):  # a point of the 320 x 200 screen in the 960 x 720 window
        self.xdotool("mousemove", "--window", self.window, str(x * 3 + 1), str((y * 36 + 18) // 10),
                     "sleep", "0.1", "click", "1")

    def find_window(self):
        for _ in range(300):
            found = self.xdotool("search", "--pid", str(self.process.pid), "--name", "^Tiefgrab$").split()
            if found:
                self.window = found[0]
                break
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        if not self.window:
            raise RuntimeError(self.name + ": the game's window did not appear")

    def in_the_notice(self):
        """A second into the notice, before the settings are read: the files
        there stay as they are."""
        for name, content in SEEDED.items():
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(content)
        self.seeded = True
        self.find_window()
        time.sleep(1)

    def to_options_with_a_change(self):
        """Past the notice and the intro, then the options' "+" of the mine
        percentage: 1 % becomes 2 %, so far only in memory."""
        self.find_window()
        time.sleep(11)
        self.xdotool("key", "--window", self.window, "Return")
        time.sleep(3)
        self.click(160, 100)
        time.sleep(2)
        self.click(260, 170)
        time.sleep(1)
        self.click(158, 128)
        time.sleep(1)

    def files(self):
        """The moment the later of the two files was written, or None, and
        what is wrong with them."""
        dat, hai = (os.path.join(self.folder, n) for n in ("KWB.DAT", "KWB.Hai"))
        if self.seeded:
            for name, content in SEEDED.items():
                if open(os.path.join(self.folder, name), "rb").read() != content:
                    return None, name + " changed although the game had not read it yet"
            return None, ""
        if not (os.path.isfile(dat) and os.path.isfile(hai)):
            return None, "KWB.DAT or KWB.Hai missing"
        lines = open(dat, "rb").read().split(b"\r\n")
        if len(lines) < 4 or lines[3] != b"2":
            return None, "KWB.DAT lacks the raised percentage: %r" % lines
        if open(hai, "rb").read().count(b"\r\n") != 96:
            return None, "KWB.Hai is not 96 lines"
        return max(os.stat(dat).st_mtime_ns, os.stat(hai).st_mtime_ns) / 1e9, ""

    def cpu_share(self, seconds):
        def ticks():
            with open("/proc/%d/stat" % self.process.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return int(fields[11]) + int(fields[12])
        try:
            before = ticks()
            time.sleep(seconds)
            return (ticks() - before) / os.sysconf("SC_CLK_TCK") / seconds
        except OSError:
            return 0.0

    def finish(self, within):
        """Waits for the end up to within seconds after the test acted; a game
        that is still there is measured (a spin or a hang) and killed."""
        self.waiter.join(max(0.0, self.acted + within - time.time()))
        if self.ended_at is None:
            share = self.cpu_share(0.5)
            self.process.kill()
            self.waiter.join()
            self.stop_xvfb()
            return "did not end within %.1f s (%s)" % (
                within, "spinning at %d %% of a core" % (share * 100) if share > 0.5 else "waiting")
        self.stop_xvfb()
        if self.process.returncode != 0:
            return "ended with %d" % self.process.returncode
        return ""

    def not_started(self):
        """What is known of a game whose window never came: whether its X
        server was still there, and the game's last words."""
        if self.xvfb.poll() is None:
            server = "its Xvfb on %s was still running" % self.display
        else:
            server = "its Xvfb on %s had ended with %d" % (self.display, self.xvfb.returncode)
        self.process.kill()
        self.waiter.join()
        self.stop_xvfb()
        said = open(os.path.join(self.folder, "err.txt")).read().split("\n")
        return "%s; the game said: %s" % (server, " | ".join(line for line in said if line) or "nothing")

    def stop_xvfb(self):
        if self.xvfb.poll() is None:
            self.xvfb.kill()
        self.xvfb.wait()


def signalled(game, sig, kill_display_after=None):
    game.acted = time.time()
    game.process.send_signal(sig)  # not to a number that another process may have by now
    if kill_display_after is not None:
        time.sleep(kill_display_after)
        game.xvfb.kill()


def display_lost(game):
    game.acted = time.time()
    game.xvfb.kill()


def window_destroyed(game):
    """Another program destroys the window (xdotool's windowclose): as the
    display's loss, never Xlib's own end with the files unwritten."""
    game.acted = time.time()
    game.xdotool("windowclose", game.window)


def window_closed(build, game):
    game.acted = time.time()
    subprocess.run([os.path.join(build, "tests", "send_close"), game.window], env=game.env, check=True)


def check(game, end_within, goodbye=False):
    problems = []
    why = game.finish(end_within)
    if why:
        problems.append(why)
    written, wrong = game.files()  # no moment where the files were to stay as they were
    if wrong:
        problems.append(wrong)
    elif written is not None and written - game.acted > FILES_WITHIN:
        problems.append("the files came %.2f s after" % (written - game.acted))
    took = []
    if written is not None:
        took.append("files %.3f s" % (written - game.acted))
    if game.ended_at is not None:
        took.append("end %.3f s" % (game.ended_at - game.acted))
    if goodbye:
        out = open(os.path.join(game.folder, "out.txt")).read()
        if "See ya soon" not in out:
            problems.append("no goodbye after the window's close")
        elif written and game.ended_at and written > game.ended_at - 1.0:
            problems.append("the files came at the goodbye's end, not before it")
    stray = [line for line in open(os.path.join(game.folder, "err.txt")).read().splitlines()
             if not line.startswith("tiefgrab: ")]
    if stray:
        problems.append("stderr carries more than the game's lines: %r" % stray)
    return problems, ", ".join(took)


def main():
    build = os.path.abspath(sys.argv[1])
    races = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    work = tempfile.mkdtemp()
    # What is tried, and how each is told to end.
    options, notice = Game.to_options_with_a_change, Game.in_the_notice
    tries = [("SIGTERM", options, lambda g: signalled(g, signal.SIGTERM), END_WITHIN, False),
             ("SIGHUP", options, lambda g: signalled(g, signal.SIGHUP), END_WITHIN, False),
             ("the display's loss", options, display_lost, END_WITHIN, False),
             ("the window destroyed by another program", options, window_destroyed, END_WITHIN, False),
             ("the window's close", options, lambda g: window_closed(build, g), 5.0, True)]
    for i in range(races):
        after = 0.050 * i / max(1, races - 1)
        for where, screen in (("options", options), ("notice", notice)):
            tries.append(("in the %s: SIGTERM, the display killed %2.0f ms later" % (where, after * 1000), screen,
                          lambda g, a=after: signalled(g, signal.SIGTERM, a), RACE_END_WITHIN, False))
    failed = 0
    for batch in range(0, len(tries), AT_ONCE):
        games = []
        for n, t in enumerate(tries[batch:batch + AT_ONCE]):
            games.append((t, Game(build, work, "game%d" % (batch + n))))
        drivers = [threading.Thread(target=t[1], args=(g,)) for t, g in games]
        for d in drivers:
            d.start()
        for d in drivers:
            d.join()
        for (what, _, act, within, goodbye), game in games:
            if game.window is None:
                print("%s: the game did not start (%s)" % (what, game.not_started()))
                failed += 1
                continue
            act(game)
            problems, took = check(game, within, goodbye=goodbye)
            print("%s: %s" % (what, "; ".join(problems) if problems else "ok (%s)" % took))
            failed += bool(problems)
    if failed:
        print("%d of %d ends went wrong; the games' folders are in %s" % (failed, len(tries), work))
        return 1
    subprocess.run(["rm", "-rf", work])
    print("end test passed")
    return 0


sys.exit(main())
