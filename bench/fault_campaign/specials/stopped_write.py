"""A job stopped while its manifest write waits for another process's lock, the holder letting go
at once or a while after the stop: every file the job placed must stay recorded, in its drive's
manifest or in its journal, and the job run again must place no file a second time."""

import json
import os
import signal
import subprocess
import time

from ..drives import point
from ..files import files_below, is_record_file
from ..jobs import Spec
from ..locks import release_lock, take_lock, wait_for_lock
from ..settings import (DRIVES, FILLER, JOB_TIMEOUT, JOURNAL_SUFFIX, STOPPED_WRITE_JOBS,
                        STOPPED_WRITE_LET_GO)


def spec_of(campaign, name):
    """The job's spec; a run takes the card of many files, whose manifest writes fall due while
    it copies on."""
    if name != "run":
        return campaign.specs()[name]
    many = campaign.hashes["many"]
    return Spec("run", {"T1": "empty-T1", "T2": "empty-T2"}, campaign.run_argv("many", DRIVES),
                "T2", {"T1": {"": many}, "T2": {"": many}}, [("T1", ""), ("T2", "")],
                seen=r'"copy":2,')


def target_folder(spec):
    """The folder below the target drive whose manifest the job writes."""
    return next((folder for drive, folder in spec.manifests if drive == spec.target), "")


def unrecorded(campaign, root):
    """The user's files below root that neither root's manifest nor a journal's placed record
    lists."""
    listed = set()
    try:
        with open(os.path.join(root, "vessik-manifest.json")) as f:
            listed |= {e.get("path") for e in json.load(f).get("entries", [])}
    except (OSError, ValueError):
        pass
    for name in os.listdir(campaign.journal) if os.path.isdir(campaign.journal) else []:
        if not name.endswith(JOURNAL_SUFFIX):
            continue
        try:
            with open(os.path.join(campaign.journal, name)) as f:
                journal = json.load(f)
        except (OSError, ValueError):
            continue
        listed |= {p.get("path") for p in journal.get("placed", [])
                   if p.get("copyRoot", "").rstrip("/") == root.rstrip("/")}
    return [rel for rel in files_below(root)
            if is_record_file(rel) and rel != FILLER and ".vessik-partial" not in rel and
            rel not in listed]


def stopped_write(campaign, seed, at=None):
    name = STOPPED_WRITE_JOBS[(seed - 1) % len(STOPPED_WRITE_JOBS)]
    let_go = STOPPED_WRITE_LET_GO[(seed - 1) // len(STOPPED_WRITE_JOBS) %
                                  len(STOPPED_WRITE_LET_GO)]
    spec = spec_of(campaign, name)
    campaign.fresh_drives({d: campaign.templates[t] for d, t in spec.drives.items()})
    root = os.path.join(point(spec.target), target_folder(spec))
    os.makedirs(root, exist_ok=True)
    holder = take_lock(root)
    job = campaign.start(spec)
    landed = wait_for_lock(job.proc, os.fstat(holder).st_ino, job.log.name)
    problems = []
    note = ""
    stop = signal.SIGINT if name in ("run", "fill") else signal.SIGTERM
    if landed:
        os.kill(job.proc.pid, stop)
        time.sleep(let_go)
        release_lock(root, holder)
        try:
            job.proc.wait(timeout=JOB_TIMEOUT)
        except subprocess.TimeoutExpired:
            problems.append("still running %.0f s after its stop" % JOB_TIMEOUT)
    else:
        release_lock(root, holder)
        note = "the job never waited for the lock"
    code, lines = job.finish()
    if landed:
        note = "%s, the lock let go %.2f s after it; ended %s" % (
            signal.Signals(stop).name, let_go, code)
        if code != 1 and not campaign.claims_success(spec.kind, code, lines):
            problems.append("did not end as a stop (%s): %s" %
                            (code, lines[-1][:120] if lines else "no output"))
        # A tidy keeps no journal: what its stopped write could not record, the next tidy
        # records (checked after the run again); but it must not say it succeeded.
        lost = unrecorded(campaign, root) if code != 1 or spec.kind != "tidy" else []
        if lost:
            problems.append("%d placed files recorded nowhere after the stop: %s" %
                            (len(lost), lost[:3]))
    problems += campaign.run_again(spec)
    problems += campaign.check_spec(spec)
    campaign.record("other", name, "stopped-write", seed, "let go after %.2f s" % let_go,
                    landed, problems, note, special="stopped-write")
