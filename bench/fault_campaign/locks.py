"""A drive's manifest lock taken as a writer of the engine takes it, and a job's wait for it."""

import ctypes
import fcntl
import os
import re
import select
import struct
import subprocess
import sys
import threading
import time

from .settings import JOB_TIMEOUT, LOCK_NAME

# A writer in a process of its own: takes the lock at argv[1] as a writer of the engine does,
# rounds times (argv[2]), each time holding it hold seconds (argv[3]; below 0: until its input
# ends). It joins the lock's waiting line first ("<lock>.line": byte 0 locked by joiners in turn,
# byte n by the n-th joiner until it has the lock; its place is first once no byte before it is
# locked) and leaves it once it holds the lock. Once it holds the lock it writes to argv[4] (when
# given), so that a watch sees the turns in the order they came.
WRITER = r"""
import fcntl, os, struct, sys, time
path, rounds, hold = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
mark = sys.argv[4] if len(sys.argv) > 4 else None
line = path + ".line"
FLOCK = "hhxxxxqqixxxx"

def at_name(name, fd):
    try:
        held, named = os.fstat(fd), os.stat(name)
    except FileNotFoundError:
        return False
    return held.st_nlink > 0 and (held.st_dev, held.st_ino) == (named.st_dev, named.st_ino)

def join():
    while True:
        fd = os.open(line, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
        fcntl.lockf(fd, fcntl.LOCK_EX, 1, 0)
        if not at_name(line, fd):
            os.close(fd)
            continue
        place = os.fstat(fd).st_size + 1
        os.ftruncate(fd, place)
        fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, place)
        fcntl.lockf(fd, fcntl.LOCK_UN, 1, 0)
        return fd, place

def leave(fd, place):
    fcntl.lockf(fd, fcntl.LOCK_UN, 1, place)
    try:
        fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)
        probe = fcntl.fcntl(fd, fcntl.F_GETLK, struct.pack(FLOCK, fcntl.F_WRLCK, 0, 1, 0, 0))
        if struct.unpack(FLOCK, probe)[0] == fcntl.F_UNLCK and at_name(line, fd):
            os.unlink(line)
    except OSError:
        pass
    os.close(fd)

for _ in range(rounds):
    print("waiting %.6f" % time.monotonic(), flush=True)
    waiting, place = join()
    while True:
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
        if place > 1:
            fcntl.lockf(waiting, fcntl.LOCK_SH, place - 1, 1)
            fcntl.lockf(waiting, fcntl.LOCK_UN, place - 1, 1)
        fcntl.flock(fd, fcntl.LOCK_EX)
        if at_name(path, fd):
            break
        os.close(fd)
    leave(waiting, place)
    if mark:
        with open(mark, "a") as f:
            f.write("x")
    print("took %.6f" % time.monotonic(), flush=True)
    if hold < 0:
        sys.stdin.read()
    else:
        time.sleep(hold)
    os.unlink(path)
    os.close(fd)
"""


def start_writer(path, rounds=1, hold=-1.0, mark=None):
    """A writer process of its own (WRITER), once it has begun waiting for the lock."""
    writer = subprocess.Popen([sys.executable, "-c", WRITER, path, str(rounds), str(hold)] +
                              ([mark] if mark else []),
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    writer.stdout.readline()
    return writer


def writer_took(writer):
    """Whether the writer holds the lock now (its "took" line read)."""
    return writer.stdout.readline().startswith("took")


def stop_writer(writer):
    """Lets a writer that holds until its input ends go, and waits for it: its "took" times."""
    out, _ = writer.communicate("", timeout=JOB_TIMEOUT)
    return [float(line.split()[1]) for line in out.splitlines() if line.startswith("took")]


def take_lock(folder, name=LOCK_NAME):
    """Holds the folder's manifest lock as a writer of the engine does (the file at the name)."""
    path = os.path.join(folder, name)
    while True:
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
        fcntl.flock(fd, fcntl.LOCK_EX)
        try:
            if os.stat(path).st_ino == os.fstat(fd).st_ino:
                return fd
        except FileNotFoundError:
            pass
        os.close(fd)


def release_lock(folder, fd, name=LOCK_NAME):
    """Lets it go as a writer does: the name removed while still held."""
    try:
        os.unlink(os.path.join(folder, name))
    except FileNotFoundError:
        pass
    os.close(fd)


def wait_for_lock(proc, inode, log, said=None):
    """Whether the process came to wait for the flock on inode: blocked on it in /proc/locks, or,
    as a job that tries the lock again until its stop, saying so on its log (or as said() tells,
    for a job whose stream is its standard error)."""
    end = time.monotonic() + JOB_TIMEOUT
    while time.monotonic() < end and proc.poll() is None:
        with open(log, errors="replace") as f:
            if re.search(r"^Vessik: waiting for .* to finish writing", f.read(), re.M):
                return True
        if said and said():
            return True
        with open("/proc/locks") as f:
            for line in f:
                fields = line.split()
                if len(fields) > 6 and fields[1] == "->" and \
                        fields[6].rsplit(":", 1)[-1] == str(inode):
                    return True
        time.sleep(0.005)
    return False


class TurnWatch:
    """The turns at the lock at path in the order they came, on a thread of its own until
    closed: "job" when an engine holder writes its note into the lock file (no writer of this
    script writes there), "writer" when a writer of this script writes to its mark in the folder
    marks (inotify keeps the order of both in one queue)."""
    _libc = ctypes.CDLL(None, use_errno=True)
    IN_MODIFY = 0x2
    HEADER = struct.Struct("iIII")

    def __init__(self, path, marks):
        self.name = os.path.basename(path).encode()
        self.turns = []  # ("job" | "writer", when)
        self.fd = self._libc.inotify_init1(os.O_CLOEXEC)
        self.drive = self._watch(os.path.dirname(path))
        self.marks = self._watch(marks)
        self.end_r, self.end_w = os.pipe()
        self.thread = threading.Thread(target=self._read, name="turn-watch")
        self.thread.start()

    def _watch(self, folder):
        wd = self._libc.inotify_add_watch(self.fd, folder.encode(), self.IN_MODIFY)
        if self.fd < 0 or wd < 0:
            raise OSError(ctypes.get_errno(), "cannot watch " + folder)
        return wd

    def _read(self):
        while True:
            ready, _, _ = select.select([self.fd, self.end_r], [], [])
            if self.fd not in ready:
                return
            data = os.read(self.fd, 65536)
            now = time.monotonic()
            at = 0
            while at + self.HEADER.size <= len(data):
                wd, _, _, length = self.HEADER.unpack_from(data, at)
                name = data[at + self.HEADER.size:at + self.HEADER.size + length].rstrip(b"\0")
                at += self.HEADER.size + length
                if wd == self.marks:
                    self.turns.append(("writer", now))
                elif wd == self.drive and name == self.name:
                    self.turns.append(("job", now))

    def job_turn(self):
        """(writers' turns before the job's first, when it came), or None before it came."""
        for i, (who, when) in enumerate(list(self.turns)):
            if who == "job":
                return i - sum(1 for w, _ in self.turns[:i] if w == "job"), when
        return None

    def close(self):
        os.write(self.end_w, b"x")
        self.thread.join()
        for fd in (self.fd, self.end_r, self.end_w):
            os.close(fd)
