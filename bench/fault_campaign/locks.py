"""A drive's manifest lock taken as a writer of the engine takes it, and a job's wait for it."""

import ctypes
import fcntl
import os
import re
import struct
import subprocess
import sys
import threading
import time

from .settings import JOB_TIMEOUT, LOCK_NAME

# A writer in a process of its own: takes the lock at argv[1] as take_lock() does, rounds times
# (argv[2]), each time holding it hold seconds (argv[3]; below 0: until its input ends), saying
# when it began waiting and when it took it (CLOCK_MONOTONIC, as this process reads it).
WRITER = r"""
import fcntl, os, sys, time
path, rounds, hold = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
for _ in range(rounds):
    print("waiting %.6f" % time.monotonic(), flush=True)
    while True:
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
        fcntl.flock(fd, fcntl.LOCK_EX)
        try:
            if os.stat(path).st_ino == os.fstat(fd).st_ino:
                break
        except FileNotFoundError:
            pass
        os.close(fd)
    print("took %.6f" % time.monotonic(), flush=True)
    if hold < 0:
        sys.stdin.read()
    else:
        time.sleep(hold)
    os.unlink(path)
    os.close(fd)
"""


def start_writer(path, rounds=1, hold=-1.0):
    """A writer process of its own (WRITER), once it has begun waiting for the lock."""
    writer = subprocess.Popen([sys.executable, "-c", WRITER, path, str(rounds), str(hold)],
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


class ServedWatch:
    """When a process first held the lock at path: its holder's note written into the lock file
    (an inotify event on it: no writer of this script writes there), or seen in /proc/locks
    holding the file at the name, looked at on a thread of its own every half millisecond until
    closed."""
    _libc = ctypes.CDLL(None, use_errno=True)
    IN_MODIFY = 0x2
    HEADER = struct.Struct("iIII")

    def __init__(self, pid, path):
        self.pid = pid
        self.path = path
        self.at = None
        self.fd = self._libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        folder = os.path.dirname(path)
        if self.fd < 0 or self._libc.inotify_add_watch(self.fd, folder.encode(),
                                                       self.IN_MODIFY) < 0:
            raise OSError(ctypes.get_errno(), "cannot watch " + folder)
        self.end = threading.Event()
        self.thread = threading.Thread(target=self._look, name="served-watch")
        self.thread.start()

    def _noted(self):
        """Whether the lock file was written to since the last look."""
        name = os.path.basename(self.path).encode()
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return False
        at = 0
        while at + self.HEADER.size <= len(data):
            _, _, _, length = self.HEADER.unpack_from(data, at)
            if data[at + self.HEADER.size:at + self.HEADER.size + length].rstrip(b"\0") == name:
                return True
            at += self.HEADER.size + length
        return False

    def _holds(self):
        try:
            st = os.stat(self.path)
        except OSError:
            return False
        wanted = "%02x:%02x:%d" % (os.major(st.st_dev), os.minor(st.st_dev), st.st_ino)
        with open("/proc/locks") as f:
            for line in f:
                fields = line.split()
                if len(fields) > 5 and fields[1] == "FLOCK" and fields[4] == str(self.pid) and \
                        fields[5] == wanted:
                    return True
        return False

    def _look(self):
        while self.at is None and not self.end.wait(0.0005):
            if self._noted() or self._holds():
                self.at = time.monotonic()

    def close(self):
        self.end.set()
        self.thread.join()
        os.close(self.fd)
