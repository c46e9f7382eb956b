"""A mirror or a fill whose journal folder is full (every save fails with ENOSPC), killed at its
n-th move or its first manifest rename, then run again with room."""

import errno
import os
import random

from ..files import sh
from ..holds import held_env
from ..settings import JOURNAL_FULL_JOBS, JOURNAL_FULL_KIB, MANIFEST_TEMPORARY
from ..watches import wait_state

FILLER = "filler"


def fill_to_the_brim(folder):
    """A tmpfs at folder with no page left: a file may be made, not written."""
    sh("mount", "-t", "tmpfs", "-o", "size=%dk" % JOURNAL_FULL_KIB, "vessik-journal-full", folder)
    fd = os.open(os.path.join(folder, FILLER), os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        while os.write(fd, b"\0" * 4096):
            pass
    except OSError as e:
        if e.errno != errno.ENOSPC:
            raise
    finally:
        os.close(fd)


def journal_full(campaign, seed, at=None):
    name = JOURNAL_FULL_JOBS[(seed - 1) % len(JOURNAL_FULL_JOBS)]
    moment = ("move", "manifest")[(seed - 1) // len(JOURNAL_FULL_JOBS) % 2]
    spec = campaign.specs()[name]
    if moment == "move":
        n = random.Random("special:journal-full:%d" % seed).randint(1, 4)
        env, where = held_env(campaign, n), "move %d" % n
    else:
        env, where = held_env(campaign, 1, has=MANIFEST_TEMPORARY), "manifest rename"
    campaign.fresh_drives({d: campaign.templates[t] for d, t in spec.drives.items()})
    problems = []
    fill_to_the_brim(campaign.journal)
    try:
        job = campaign.start(spec, "held", env=env)
        held = wait_state(job.proc, ("T", "t"))
        job.kill()
        job.resume()
        code, lines = job.finish()
        with open(job.log.name, errors="replace") as f:
            told = "could not save the job journal" in f.read()
        if held:
            note = "killed before its %s" % where
        else:
            # The full folder met it from its start: ending on its own is its answer to it.
            note = "ended on its own (%s): %s" % (code, lines[-1][:80] if lines else "no output")
            if campaign.claims_success(spec.kind, code, lines):
                problems.append("said it succeeded while no journal could be saved")
        if told:
            note += "; logged a failed save"
        os.unlink(os.path.join(campaign.journal, FILLER))
        problems += campaign.run_again(spec)
        # Checked while the folder is still mounted: its leftovers go with it.
        problems += campaign.check_spec(spec)
    finally:
        sh("umount", campaign.journal, check=False)
    campaign.record("other", name, "journal", seed, where, True, problems, note,
                    special="journal-full")
