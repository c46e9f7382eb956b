"""A job stopped while another process holds its drive's manifest lock; a job waiting for it
while a stream of writers takes it back to back."""

import os
import random
import signal
import subprocess
import time

from ..drives import point
from ..locks import (TurnWatch, release_lock, start_writer, stop_writer, take_lock,
                     wait_for_lock)
from ..settings import (LOCK_JOBS, LOCK_NAME, STOP_WITHIN, STREAM_HOLD, STREAM_JOBS,
                        STREAM_ROUNDS, STREAM_SERVED_BEFORE, STREAM_WITHIN, STREAM_WRITERS)


def waiting(campaign, spec, drive):
    """The job started on fresh drives with drive's manifest lock held here: the holder, the job
    and whether it came to wait for the lock."""
    campaign.fresh_drives({d: campaign.templates[t] for d, t in spec.drives.items()})
    holder = take_lock(point(drive))
    job = campaign.start(spec)
    return holder, job, wait_for_lock(job.proc, os.fstat(holder).st_ino, job.log.name)


def lock_wait(campaign, seed, at=None):
    """The drive's manifest lock held by this script (flock, as another writer holds it) before
    a run or a fill starts; once the job waits for it, SIGINT: the job must end as a stop
    within STOP_WITHIN seconds, its journal kept, and run again after the holder left it
    must finish."""
    name = LOCK_JOBS[(seed - 1) % len(LOCK_JOBS)]
    spec = campaign.specs()[name]
    writes = ["T1", "T2"] if name == "run" else [spec.target]
    drive = random.Random("special:lock-wait:%d" % seed).choice(writes)
    holder, job, landed = waiting(campaign, spec, drive)
    problems = []
    note = ""
    if landed:
        os.kill(job.proc.pid, signal.SIGINT)
        began = time.monotonic()
        try:
            job.proc.wait(timeout=STOP_WITHIN)
            note = "ended %.2f s after SIGINT" % (time.monotonic() - began)
        except subprocess.TimeoutExpired:
            problems.append("still waiting for the lock %.0f s after SIGINT" % STOP_WITHIN)
        kept = [f for f in os.listdir(campaign.journal) if f.endswith(".json")]
        release_lock(point(drive), holder)
        code, lines = job.finish()
        if not problems:
            if code != 1:
                problems.append("did not end as a stop (%s): %s" %
                                (code, lines[-1][:120] if lines else "no output"))
            if not kept:
                problems.append("no journal kept after the stop")
    else:
        release_lock(point(drive), holder)
        job.finish()
        note = "the job never waited for the lock"
    problems += campaign.run_again(spec)
    problems += campaign.check_spec(spec)
    campaign.record("other", name, "lock", seed, "%s's lock" % drive, landed, problems, note,
                    special="lock-wait")


def lock_stream(campaign, seed, at=None):
    """The drive's manifest lock held before a run or a fill starts; once the job waits for it,
    STREAM_WRITERS writers begin waiting one after another, each taking it STREAM_ROUNDS times
    and holding it STREAM_HOLD seconds, and the first holder lets go. The job began waiting
    before every one of them: it must be served before them (but for STREAM_SERVED_BEFORE) and
    within STREAM_WITHIN seconds; then it finishes its drive."""
    name = STREAM_JOBS[(seed - 1) % len(STREAM_JOBS)]
    spec = campaign.specs()[name]
    drive = spec.target
    holder, job, landed = waiting(campaign, spec, drive)
    problems = []
    note = ""
    if landed:
        path = os.path.join(point(drive), LOCK_NAME)
        marks = os.path.join(campaign.work, "turns")
        os.makedirs(marks, exist_ok=True)
        turns = TurnWatch(path, marks)
        writers = [start_writer(path, STREAM_ROUNDS, STREAM_HOLD, os.path.join(marks, str(i)))
                   for i in range(STREAM_WRITERS)]
        released = time.monotonic()
        release_lock(point(drive), holder)
        took = sum(len(stop_writer(writer)) for writer in writers)
        # Past the stream the job has the lock to itself: a job not served yet is given the
        # rest of the wall limit.
        while turns.job_turn() is None and job.proc.poll() is None and \
                time.monotonic() < released + STREAM_WITHIN:
            time.sleep(0.01)
        turn = turns.job_turn()
        turns.close()
        if turn is None:
            note = "its turn was not seen (%d writers' turns)" % took
            if job.proc.poll() is None:
                problems.append("not served %.0f s after the lock was let go" % STREAM_WITHIN)
        else:
            before, when = turn
            note = "served %.2f s after the lock was let go, after %d of %d writers' turns" % (
                when - released, before, took)
            if before > STREAM_SERVED_BEFORE:
                problems.append("served after %d turns of writers that began waiting after it" %
                                before)
            elif when > released + STREAM_WITHIN:
                problems.append("served %.0f s after the lock was let go" % (when - released))
    else:
        release_lock(point(drive), holder)
        note = "the job never waited for the lock"
    code, lines = job.finish()
    if not campaign.claims_success(spec.kind, code, lines):
        problems.append("the %s did not succeed (%s): %s" %
                        (name, code, lines[-1][:200] if lines else "no output"))
    problems += campaign.check_spec(spec)
    campaign.record("other", name, "stream", seed, "%s's lock" % drive, landed, problems, note,
                    special="lock-stream")
