"""Watching a job: its process state, its open files, what appears on its drive."""

import ctypes
import os
import select
import struct
import threading
import time

from .settings import JOB_TIMEOUT, WORKING_MARKS


def process_state(pid):
    """The one-letter state of a process (R, S, T, Z ...), or None once it is reaped."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def files_open_below(pid, root):
    """The job's open files (and held folders) on the drive at root."""
    found = []
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if target == root or target.startswith(root + "/"):
                found.append(target)
    except OSError:
        pass
    return found


class RootWatch:
    """Whether anything opened, listed or changed the drive's root folder or a file in it."""
    _libc = ctypes.CDLL(None, use_errno=True)
    ALL_EVENTS = 0xFFF

    def __init__(self, root):
        self.fd = self._libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or self._libc.inotify_add_watch(self.fd, root.encode(), self.ALL_EVENTS) < 0:
            raise OSError(ctypes.get_errno(), "cannot watch " + root)

    def touched(self):
        try:
            return bool(os.read(self.fd, 65536))
        except BlockingIOError:
            return False

    def close(self):
        os.close(self.fd)


class TreeWatch:
    """Counts the temporary and partial files that appear anywhere below a drive's root (inotify
    on every folder, folders made later included), on a thread of its own; calls back at the n-th
    as soon as it appears."""
    _libc = ctypes.CDLL(None, use_errno=True)
    IN_CREATE, IN_MOVED_TO, IN_ISDIR = 0x100, 0x80, 0x40000000
    HEADER = struct.Struct("iIII")

    def __init__(self, root, marks=WORKING_MARKS):
        self.root = root
        self.marks = marks
        self.count = 0
        self.seen = set()
        self.folders = {}  # watch descriptor -> folder
        self.at = None  # (n, callback)
        self.lock = threading.Lock()
        self.fd = self._libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "cannot watch " + root)
        self.end_r, self.end_w = os.pipe()
        self._add_tree(root)
        self.thread = threading.Thread(target=self._read, name="tree-watch")
        self.thread.start()

    def call_at(self, n, callback):
        """callback() once the n-th file has appeared (at once when it already has)."""
        with self.lock:
            self.at = (n, callback)
            due = self.count >= n
        if due:
            callback()

    def _add_tree(self, top):
        for folder, dirs, names in os.walk(top):
            dirs[:] = [d for d in dirs if d != "lost+found"]
            wd = self._libc.inotify_add_watch(self.fd, folder.encode(),
                                              self.IN_CREATE | self.IN_MOVED_TO)
            if wd >= 0:
                self.folders[wd] = folder
            # Made before the watch was there: counted too, once.
            for name in names:
                self._appeared(os.path.join(folder, name))

    def _appeared(self, path):
        name = os.path.basename(path)
        if not any(mark in name for mark in self.marks):
            return
        with self.lock:
            if path in self.seen:
                return
            self.seen.add(path)
            self.count += 1
            call = self.at[1] if self.at and self.count == self.at[0] else None
        if call:
            call()

    def _read(self):
        while True:
            ready, _, _ = select.select([self.fd, self.end_r], [], [])
            if self.end_r in ready:
                return
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            at = 0
            while at + self.HEADER.size <= len(data):
                wd, mask, _, length = self.HEADER.unpack_from(data, at)
                name = data[at + self.HEADER.size:at + self.HEADER.size + length]
                at += self.HEADER.size + length
                folder = self.folders.get(wd)
                if folder is None or not (mask & (self.IN_CREATE | self.IN_MOVED_TO)):
                    continue
                path = os.path.join(folder, name.rstrip(b"\0").decode("utf-8", "replace"))
                if mask & self.IN_ISDIR:
                    self._add_tree(path)
                else:
                    self._appeared(path)

    def close(self):
        os.write(self.end_w, b"x")
        self.thread.join()
        for fd in (self.fd, self.end_r, self.end_w):
            os.close(fd)


def wait_state(proc, states, timeout=JOB_TIMEOUT):
    """Whether the process reached one of the states (letters of /proc/PID/stat) before it ended."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        state = process_state(proc.pid)
        if state in states:
            return True
        if state in ("Z", "X", None):
            return False
        time.sleep(0.002)
    return False
