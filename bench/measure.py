"""What the window and sound benchmarks share: a private Xvfb, the CPU time
of processes to the nanosecond (their threads' run time, followed while
the threads come and go), the rounds a row is measured in with their
spread, and the verdict on a row that is not to be trusted."""
import os
import statistics
import subprocess
import threading
import time

# Where the first text row of the game's centred 960 x 720 window lies on
# the Xvfb screen of 1280 x 1024: four of its pixel rows, through the
# letters (bench/first_picture.c looks there for the notice).
NOTICE_AREA = ("160", "164", "960", "4")


def start_xvfb():
    """A private Xvfb with a black root (the first picture is what is not
    black); it does not reset when its last client leaves, like a
    desktop's X server. Returns the process; DISPLAY is set."""
    rfd, wfd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x1024x24", "-ac", "-nolisten",
                             "tcp", "-noreset", "-br"], pass_fds=(wfd,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(wfd)
    with os.fdopen(rfd) as f:
        number = f.readline().strip()
    if not number.isdigit():
        raise SystemExit("no Xvfb display could be started")
    os.environ["DISPLAY"] = f":{number}"
    return xvfb


def threads(pids):
    """{(pid, tid): (name, ns run so far)} of every thread of the processes."""
    out = {}
    for pid in pids:
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except FileNotFoundError:
            continue
        for tid in tids:
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    ns = int(f.read().split()[0])
                with open(f"/proc/{pid}/task/{tid}/comm") as f:
                    name = f.read().strip()
            except (FileNotFoundError, ProcessLookupError):
                continue
            out[(pid, tid)] = (name, ns)
    return out


class Cpu:
    """The CPU the processes use from now on, in % of one core: every
    thread's run time, looked at ten times a second so that a thread that
    ends meanwhile (an audio stream closing) keeps what it ran."""

    def __init__(self, pids):
        self.pids = list(pids)
        self.first = threads(self.pids)
        self.last = dict(self.first)
        self.t0 = time.monotonic()
        self.running = True
        self.watch = threading.Thread(target=self.follow, daemon=True)
        self.watch.start()

    def follow(self):
        while self.running:
            time.sleep(0.1)
            self.last.update(threads(self.pids))

    def stop(self):
        self.running = False
        self.watch.join()
        self.last.update(threads(self.pids))
        seconds = time.monotonic() - self.t0
        self.by_thread = sorted(((ns - self.first.get(k, (name, 0))[1]) / seconds / 1e7, k[0], name)
                                for k, (name, ns) in self.last.items())[::-1]
        return sum(share for share, _, _ in self.by_thread)


def measure(pids, seconds):
    """(% of one core, the threads' shares, largest first) over the seconds."""
    c = Cpu(pids)
    time.sleep(seconds)
    total = c.stop()
    return total, c.by_thread


class Row:
    """A row measured once a round: the median, the spread, and whether it
    is to be trusted."""

    def __init__(self, name):
        self.name = name
        self.values = []
        self.details = []  # the threads' shares of each round

    def add(self, value, detail=None):
        self.values.append(value)
        self.details.append(detail or [])

    @property
    def median(self):
        return statistics.median(self.values) if self.values else float("nan")

    def spread(self, unit="%"):
        if not self.values:
            return "not measured"
        return f"{min(self.values):.2f}-{max(self.values):.2f}{unit}"

    def unsteady(self, least=0.3):
        """The rounds disagree: the widest is more than half the median off
        it (and more than `least` in absolute terms, below which the
        clock's own resolution and a stray wake decide)."""
        if len(self.values) < 2:
            return False
        m = self.median
        return max(abs(v - m) for v in self.values) > max(0.5 * m, least)

    def worst(self):
        """The round farthest from the median, and its threads."""
        m = self.median
        i = max(range(len(self.values)), key=lambda k: abs(self.values[k] - m))
        return self.values[i], self.details[i]


def threads_text(detail, count=4):
    return ", ".join(f"{name} ({pid}) {share:.2f}%" for share, pid, name in detail[:count] if share >= 0.01)


def read_stats(path):
    """The game's stats file: one-number lines as numbers, the rest as lists."""
    out = {}
    with open(path) as f:
        for line in f:
            name, *values = line.split()
            values = [int(v) if v.isdigit() else v for v in values]
            out[name] = values if name.endswith("_ns") or len(values) != 1 else values[0]
    return out
