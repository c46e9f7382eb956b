"""A dead run's journal, and another job's bytes at its names before a fill."""

import json
import os
import shutil

from ..drives import point
from ..files import content_hashes, files_below, is_record_file, placed_hashes, sh
from ..holds import held_env
from ..jobs import Spec
from ..settings import SAME_NAMES_ATTEMPTS
from ..watches import wait_state


def same_names(campaign, seed, at=None):
    """A run of card A onto T2 held just before its n-th move (its journal saved, its partials
    written), a mirror from T3 putting card C's files (A's names, sizes and dates, other
    bytes) at those names, the run killed; then a fill from T1 (card A) onto T2. The fill
    may not end clear, nor any manifest record bytes, that no job read at its path; parity
    must see what T2 lacks."""
    A, C = campaign.hashes["A"], campaign.hashes["C"]
    drives = {"T1": campaign.template("A-T1", "T1", "A"), "T2": "empty-T2",
              "T3": campaign.template("C-T3", "T3", "C")}
    n = 1 + (seed - 1) % 3
    campaign.fresh_drives({d: campaign.templates[t] for d, t in drives.items()})
    journal = ["--journal", campaign.journal]
    chunk = ["--chunk", "262144"]
    run = Spec("run", {}, campaign.run_argv("A", ["T2"]), "T2", {}, [])
    fill = Spec("fill", {}, ["fill", point("T1"), point("T2")] + chunk + journal, "T2", {}, [])
    mirror = Spec("mirror", {}, ["mirror", point("T3"), point("T2")] + chunk + journal, "T2",
                  {}, [])
    problems = []
    note = ""
    for attempt in range(1, SAME_NAMES_ATTEMPTS + 1):
        if attempt > 1:
            campaign.fresh_drives({d: campaign.templates[t] for d, t in drives.items()})
        job = campaign.start(run, "held", env=held_env(campaign, n))
        landed = wait_state(job.proc, ("T", "t"))
        # Now and then the run's files are all in place when the hold comes: no name is left
        # for another job, so the run is started again.
        moved = len(A & placed_hashes(point("T2"))) if landed else 0
        if not landed or moved < len(A) or attempt == SAME_NAMES_ATTEMPTS:
            break
        job.kill()
        job.resume()
        job.finish()
    if landed:
        if not any(f.endswith(".json") for f in os.listdir(campaign.journal)):
            note = "no journal saved before the move; "
        if attempt > 1:
            note += "held at attempt %d; " % attempt
        if moved >= n:
            note += "%d of A's files already in place; " % moved
        landed = moved < len(A)
        code, lines = campaign.start(mirror, "mirror").finish(timeout=120)
        if code == "hung":
            note += "the mirror waited for the held run; "
            landed = False
        elif not campaign.claims_success("mirror", code, lines):
            note += "the mirror failed (%s); " % (lines[-1][:80] if lines else code)
        if landed and not C & placed_hashes(point("T2")):
            # The mirror left T2 alone this time (it does now and then beside the held run):
            # C's files put at the names by hand, as another writer would, dates kept.
            for rel in files_below(point("T3")):
                target = os.path.join(point("T2"), rel)
                if is_record_file(rel) and not os.path.lexists(target):
                    os.makedirs(os.path.dirname(target), exist_ok=True)
                    shutil.copy2(os.path.join(point("T3"), rel), target)
            note += "the mirror put none, copied by hand; "
    # What the mirror put where (a file of A already moved into place keeps C's at its name
    # away from T2, and may be carried to T3): the drives owe these besides.
    on_t2 = C & placed_hashes(point("T2"))
    on_t3 = A & placed_hashes(point("T3"))
    if landed:
        note += "%d of card C's files at the run's names" % len(on_t2)
    job.kill()
    job.resume()
    job.finish()
    code, lines = campaign.start(fill, "fill").finish()
    held = set(content_hashes(point("T2")))
    lacking = A - held
    if campaign.claims_success("fill", code, lines) and lacking:
        problems.append("the fill ended clear with T2 lacking %d of card A's files" %
                        len(lacking))
    problems += ["after the fill: " + p for p in campaign.check_records("T2")]
    parity = sh(campaign.tool, "parity", point("T1"), point("T2"), *journal, check=False)
    try:
        missing = json.loads(parity.stdout.strip().splitlines()[-1]).get("missingOnB")
    except (ValueError, IndexError, AttributeError):
        missing = None
    if lacking and not missing:
        problems.append("parity says %s missing on T2 while it lacks %d of card A's files" %
                        ("nothing" if missing == 0 else "no answer:", len(lacking)))
    # The run and the fill again: every file of A and C once, records true, no journal left.
    for spec in (run, fill):
        problems += campaign.run_again(spec)
    problems += campaign.check_drives(
        {"T1": {"": A}, "T2": {"": A | on_t2}, "T3": {"": C | on_t3}},
        [("T1", ""), ("T2", ""), ("T3", "")]) + campaign.check_journal()
    campaign.record("other", "run", "names", seed, "move %d" % n, landed, problems, note,
                    special="same-names")
