"""Processes named by their pid and the kernel's start time of that pid.

A pid alone may be reused by another program once its process has ended; the
pair (pid, start time) names one process for good. Only a process that still
matches both is ever signalled.
"""

import os
import signal
import time


def _stat(pid):
    """(state, start time) from /proc/PID/stat, or None when there is none."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except OSError:
        return None
    # the command name may hold spaces and parentheses: fields follow the last ")"
    fields = text.rsplit(")", 1)[1].split()
    return fields[0], int(fields[19])


def start_time(pid):
    """The kernel's start time of pid, in clock ticks since boot; None when
    no such process runs."""
    stat = _stat(pid)
    return stat[1] if stat else None


class Proc:
    def __init__(self, pid, start=None, name=""):
        self.pid = pid
        self.start = start_time(pid) if start is None else start
        self.name = name

    def alive(self):
        """True while this very process runs (a zombie has ended)."""
        if self.start is None:
            return False
        stat = _stat(self.pid)
        return stat is not None and stat[1] == self.start and stat[0] not in ("Z", "X")

    def signal(self, number):
        if self.alive():
            try:
                os.kill(self.pid, number)
            except ProcessLookupError:
                pass

    def __repr__(self):
        return "%s %d %s" % (self.name or "proc", self.pid, self.start)


def wait(procs, timeout, step=0.05):
    """Waits until none of procs runs; returns those still running when the
    time ran out (empty when all ended)."""
    deadline = time.monotonic() + timeout
    while True:
        left = [p for p in procs if p.alive()]
        if not left or time.monotonic() >= deadline:
            return left
        time.sleep(step)


def stop(procs, grace=5.0, say=None):
    """SIGTERM to each, SIGKILL to those that outlive grace seconds; returns
    those still running after that."""
    procs = [p for p in procs if p.alive()]
    for p in procs:
        p.signal(signal.SIGTERM)
    left = wait(procs, grace)
    for p in left:
        if say:
            say("pid %d (%s) outlived SIGTERM, killing it" % (p.pid, p.name))
        p.signal(signal.SIGKILL)
    return wait(left, grace)
