"""The jobs: a tool process read line by line, what each job does on which drives, and whether
its own words say it succeeded."""

import json
import os
import re
import resource
import signal
import subprocess
import threading
import time

from .drives import point
from .settings import DRIVES, JOB_TIMEOUT
from .watches import process_state


class Job:
    """A tool process whose event stream is read line by line; it can be stopped (SIGSTOP) as soon
    as a given line appears, or a callback run then."""

    def __init__(self, campaign, argv, stream="out", name="job", open_limit=None, env=None,
                 user=None, nproc=None):
        self.lines = []
        self.times = []  # when each line came
        self.matched = 0
        self.cond = threading.Condition()
        self.eof = False
        self.trigger = None  # (count, regex, stop)
        self.delay = 0.0
        self.timer = None
        self.fired = False
        self.log = open(os.path.join(campaign.work, name + ".log"), "w")
        self.events = os.path.join(campaign.work, name + ".events")
        env = dict(os.environ, XDG_STATE_HOME=os.path.join(campaign.work, "state"), **(env or {}))
        pipe = subprocess.PIPE

        def limit():
            if open_limit:
                resource.setrlimit(resource.RLIMIT_NOFILE, (open_limit, open_limit))
            if nproc:
                # Runs after the switch to user: a lower limit needs no privilege.
                resource.setrlimit(resource.RLIMIT_NPROC, (nproc, nproc))
        ids = dict(user=user, group=user, extra_groups=[]) if user is not None else {}
        self.proc = subprocess.Popen([campaign.tool] + argv, cwd=campaign.work, env=env,
                                     stdin=subprocess.DEVNULL,
                                     stdout=pipe if stream == "out" else self.log,
                                     stderr=pipe if stream == "err" else self.log,
                                     preexec_fn=limit, **ids)
        self.pipe = self.proc.stdout if stream == "out" else self.proc.stderr
        self.reader = threading.Thread(target=self._read, name=name + "-reader")
        self.reader.start()

    def arm(self, count, regex=None, stop=True, delay=0.0):
        """Fires after the count-th line (matching regex), or delay seconds after it: SIGSTOPs the
        job when stop is set."""
        with self.cond:
            self.trigger = (count, re.compile(regex) if regex else None, stop)
            self.delay = delay
            self.matched = sum(1 for line in self.lines if self._counts(line))
            self._maybe_fire()

    def arm_outside(self):
        """Fires when fire() is called (by a watch of the drive): SIGSTOPs the job."""
        with self.cond:
            self.trigger = (float("inf"), None, True)

    def fire(self):
        with self.cond:
            if self.fired or self.eof:
                return
            self.fired = True
            if self.trigger[2]:
                try:
                    os.kill(self.proc.pid, signal.SIGSTOP)
                except ProcessLookupError:
                    pass
            self.cond.notify_all()

    def _counts(self, line):
        regex = self.trigger[1] if self.trigger else None
        return regex is None or regex.search(line) is not None

    def _maybe_fire(self):
        if self.trigger and not self.fired and self.matched >= self.trigger[0]:
            if self.delay <= 0:
                self.fire()
            elif self.timer is None:
                self.timer = threading.Timer(self.delay, self.fire)
                self.timer.start()

    def _read(self):
        for raw in iter(self.pipe.readline, b""):
            line = raw.decode("utf-8", "replace").rstrip("\n")
            with self.cond:
                self.lines.append(line)
                self.times.append(time.monotonic())
                if self.trigger and self._counts(line):
                    self.matched += 1
                self._maybe_fire()
        with self.cond:
            # A delayed fault not yet come finds the job ending: it never comes.
            self.eof = True
            self.cond.notify_all()

    def wait_fired(self):
        """Waits for the trigger; True when the job was still running as it fired."""
        with self.cond:
            self.cond.wait_for(lambda: self.fired or self.eof, timeout=JOB_TIMEOUT)
            if not self.fired:
                return False
        if not self.trigger[2]:
            return self.proc.poll() is None
        # Stopped, or already ended (a zombie, not yet reaped).
        for _ in range(2000):
            state = process_state(self.proc.pid)
            if state in ("T", "t"):
                break
            if state in ("Z", "X", None):
                return False
            time.sleep(0.0005)
        # What the job wrote before it stopped is still in the pipe: let the reader take it.
        time.sleep(0.03)
        return True

    def resume(self):
        try:
            os.kill(self.proc.pid, signal.SIGCONT)
        except ProcessLookupError:
            pass

    def kill(self):
        try:
            os.kill(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def finish(self, timeout=JOB_TIMEOUT):
        if self.timer:
            self.timer.cancel()
        try:
            code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            code = "hung"
        self.reader.join()
        self.pipe.close()
        self.log.close()
        with open(self.events, "w") as f:
            f.write("".join("%.3f %s\n" % (t, line) for t, line in zip(self.times, self.lines)))
        return code, [line for line in self.lines if line.strip()]


class Spec:
    """A job on its drives: command, the drive it writes to, what the drives must hold."""

    def __init__(self, name, drives, argv, target, expected, manifests, stream="out", seen=None,
                 kind=None):
        self.name = name
        self.drives = drives  # drive -> template image
        self.argv = argv
        self.target = target
        self.expected = expected  # drive -> folder -> hashes held once
        self.manifests = manifests  # (drive, folder) that must hold a manifest
        self.stream = stream
        self.seen = re.compile(seen) if seen else None  # a line that means it used its drive
        self.kind = kind or name.split("-")[0]


class Jobs:
    def specs(self):
        t1, t2 = point("T1"), point("T2")
        journal = ["--journal", self.journal]
        chunk = ["--chunk", "262144"]
        A, M = self.hashes["A"], self.hashes["many"]
        tidy_copy = ["tidy-apply", os.path.join(t1, "Photos"), "--by", "date", "--copy-to",
                     os.path.join(t2, "Tidied")]
        # Over the drive root, so the moves are the root manifest's paths (Incoming/...).
        tidy_move = ["tidy-apply", t1, "--by", "date", "--in-place"]
        both = [("T1", ""), ("T2", "")]
        return {
            "run": Spec("run", {"T1": "empty-T1", "T2": "empty-T2"},
                        self.run_argv("A", DRIVES), "T2", {"T1": {"": A}, "T2": {"": A}}, both,
                        seen=r'"copy":2,'),
            "mirror": Spec("mirror", {"T1": "even-T1", "T2": "odd-T2"},
                           ["mirror", t1, t2] + chunk + journal, "T2",
                           {"T1": {"": A}, "T2": {"": A}}, both, seen="."),
            "fill": Spec("fill", {"T1": "A-T1", "T2": "empty-T2"},
                         ["fill", t1, t2] + chunk + journal, "T2",
                         {"T1": {"": A}, "T2": {"": A}}, both, seen="."),
            "tidy-copy": Spec("tidy-copy", {"T1": "photos-T1", "T2": "empty-T2"}, tidy_copy, "T2",
                              {"T1": {"Photos": A}, "T2": {"Tidied": A}}, [("T2", "Tidied")],
                              seen='"phase":"placing"'),
            "tidy-move": Spec("tidy-move", {"T1": "many-T1"}, tidy_move, "T1", {"T1": {"": M}},
                              [("T1", "")], seen="."),
            "notes": Spec("notes", {"T1": "A-T1"}, ["notes", t1, "--drive", "T1"], "T1",
                          {"T1": {"": A}}, [("T1", "")], stream="err", seen="."),
        }

    def run_again(self, spec, what=None, **kw):
        """The job run again on its drives: a problem when it does not succeed."""
        code, lines = self.start(spec, "again", **kw).finish()
        if self.claims_success(spec.kind, code, lines):
            return []
        return ["the %s run again did not succeed (%s): %s" %
                (what or spec.name, code, lines[-1][:200] if lines else "no output")]

    def start(self, spec, name="job", open_limit=None, **kw):
        return Job(self, spec.argv, spec.stream, name, open_limit, **kw)

    @staticmethod
    def claims_success(kind, code, lines):
        """Whether the job's own output says it did its whole job."""
        if kind == "notes":
            return code == 0  # its stream is its progress; a clean exit is its word
        if code != 0 or not lines:
            return False
        try:
            last = json.loads(lines[-1])
        except ValueError:
            return False
        if "streamError" in last:
            return False
        if kind in ("run", "fill"):
            return "clearCard" in json.dumps(last.get("verdict", {}))
        if kind == "mirror":
            return "failed" in last and not last.get("failed")
        if kind == "tidy":
            summary = last.get("summary")
            return bool(summary) and not summary.get("failed") and not summary.get("error")
        return False
