"""A job stopped while another process holds its drive's manifest lock."""

import os
import random
import signal
import subprocess
import time

from ..drives import point
from ..locks import release_lock, take_lock, wait_for_lock
from ..settings import LOCK_JOBS, STOP_WITHIN


def lock_wait(campaign, seed, at=None):
    """The drive's manifest lock held by this script (flock, as another writer holds it) before
    a run or a fill starts; once the job waits for it, SIGINT: the job must end as a stop
    within STOP_WITHIN seconds, its journal kept, and run again after the holder left it
    must finish."""
    name = LOCK_JOBS[(seed - 1) % len(LOCK_JOBS)]
    spec = campaign.specs()[name]
    writes = ["T1", "T2"] if name == "run" else [spec.target]
    drive = random.Random("special:lock-wait:%d" % seed).choice(writes)
    campaign.fresh_drives({d: campaign.templates[t] for d, t in spec.drives.items()})
    holder = take_lock(point(drive))
    job = campaign.start(spec)
    problems = []
    note = ""
    landed = wait_for_lock(job.proc, os.fstat(holder).st_ino, job.log.name)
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
    again, lines = campaign.start(spec, "again").finish()
    if not campaign.claims_success(spec.kind, again, lines):
        problems.append("the %s run again did not succeed (%s): %s" %
                        (name, again, lines[-1][:200] if lines else "no output"))
    problems += campaign.check_spec(spec)
    campaign.record("other", name, "lock", seed, "%s's lock" % drive, landed, problems, note,
                    special="lock-wait")
