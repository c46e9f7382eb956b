"""A drive's manifest lock taken as a writer of the engine takes it, and a job's wait for it."""

import fcntl
import os
import re
import time

from .settings import JOB_TIMEOUT, LOCK_NAME


def take_lock(folder):
    """Holds the folder's manifest lock as a writer of the engine does (the file at the name)."""
    path = os.path.join(folder, LOCK_NAME)
    while True:
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
        fcntl.flock(fd, fcntl.LOCK_EX)
        try:
            if os.stat(path).st_ino == os.fstat(fd).st_ino:
                return fd
        except FileNotFoundError:
            pass
        os.close(fd)


def release_lock(folder, fd):
    """Lets it go as a writer does: the name removed while still held."""
    try:
        os.unlink(os.path.join(folder, LOCK_NAME))
    except FileNotFoundError:
        pass
    os.close(fd)


def wait_for_lock(proc, inode, log):
    """Whether the process came to wait for the flock on inode: blocked on it in /proc/locks, or,
    as a job that tries the lock again until its stop, saying so on its log."""
    end = time.monotonic() + JOB_TIMEOUT
    while time.monotonic() < end and proc.poll() is None:
        with open(log, errors="replace") as f:
            if re.search(r"^Vessik: waiting for .* to finish writing", f.read(), re.M):
                return True
        with open("/proc/locks") as f:
            for line in f:
                fields = line.split()
                if len(fields) > 6 and fields[1] == "->" and \
                        fields[6].rsplit(":", 1)[-1] == str(inode):
                    return True
        time.sleep(0.005)
    return False
