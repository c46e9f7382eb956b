"""The notes catalog's lock held by another process while a notes pass comes to write it: the
pass must say whom it waits for, and end on SIGINT or SIGTERM within STOP_WITHIN seconds leaving
nothing behind; run again once the holder is gone, it finishes."""

import os
import re
import signal
import subprocess
import time

from ..drives import point
from ..files import files_below
from ..locks import start_writer, stop_writer, wait_for_lock, writer_took
from ..settings import (LEFTOVER_MARKS, NOTES_LOCK_NAME, NOTES_STOP_SIGNALS, STOP_WITHIN,
                        WAIT_LINE_WITHIN)

WAITING = re.compile(r"waiting for")


def notes_lock(campaign, seed, at=None):
    spec = campaign.specs()["notes"]
    stop = NOTES_STOP_SIGNALS[(seed - 1) % len(NOTES_STOP_SIGNALS)]
    campaign.fresh_drives({d: campaign.templates[t] for d, t in spec.drives.items()})
    folder = os.path.join(point("T1"), "Vessik Notes")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, NOTES_LOCK_NAME)
    holder = start_writer(path)
    problems = []
    note = ""
    if not writer_took(holder):
        raise RuntimeError("the notes lock could not be taken")
    job = campaign.start(spec)

    def said():
        with job.cond:
            return any(WAITING.search(line) for line in job.lines)

    landed = wait_for_lock(job.proc, os.stat(path).st_ino, job.log.name, said)
    if landed:
        # It may say so a moment after it begins to wait.
        end = time.monotonic() + WAIT_LINE_WITHIN
        with job.cond:
            while not said() and not job.eof and time.monotonic() < end:
                job.cond.wait(0.05)
        if not said():
            problems.append("no \"waiting for\" line in %.0f s of its wait" % WAIT_LINE_WITHIN)
        os.kill(job.proc.pid, getattr(signal, stop))
        began = time.monotonic()
        try:
            job.proc.wait(timeout=STOP_WITHIN)
            note = "ended %.2f s after %s (%s)" % (time.monotonic() - began, stop,
                                                   job.proc.returncode)
        except subprocess.TimeoutExpired:
            problems.append("still waiting for the notes lock %.0f s after %s" %
                            (STOP_WITHIN, stop))
            job.kill()
    stop_writer(holder)
    code, lines = job.finish()
    if landed:
        left = [rel for rel in files_below(point("T1"), skip_dirs={"lost+found"})
                if any(mark in rel for mark in LEFTOVER_MARKS + (NOTES_LOCK_NAME,))]
        if left:
            problems.append("left behind %d: %s" % (len(left), left[:3]))
        problems += campaign.check_journal()
        if code == 0 and not problems:
            problems.append("said it succeeded after %s" % stop)
    else:
        note = "the notes pass never waited for the lock"
    problems += campaign.run_again(spec)
    problems += campaign.check_spec(spec)
    campaign.record("other", "notes", "lock", seed, stop, landed, problems, note,
                    special="notes-lock")
