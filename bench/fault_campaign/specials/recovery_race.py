"""A recovery racing a live job's partial: a fill (T1 to T2) killed at its n-th move leaves a
journal that lists partial names; a second fill (T1 to T3: it recovers every dead journal, and
copies nothing onto T2 itself), held just before it removes the first of them still standing
(it has read the live journals by then), lets a run of the same card make its own partial at a
later listed name on T2 and stop just before moving it, then goes on. The run's file must survive and the run must
not end notSafe for it. Or (replaced) a file of other bytes put at a listed partial's name before
the second fill: it may not be removed without a word. On ext4 and on tmpfs (no file
generation) drives."""

import json
import os
import random
import re

from ..drives import point
from ..files import sha256
from ..holds import held_at_removal, held_env
from ..jobs import Spec
from ..settings import HELD_WITHIN, JOURNAL_SUFFIX, RACE_VARIANTS
from ..watches import wait_state

PARTIAL = ".vessik-partial"
PLAIN = re.compile(r"[A-Z]+_\d+\.[A-Z0-9]+" + re.escape(PARTIAL))


def dead_partials(folder):
    """The partial names the journals in folder list, in their order."""
    listed = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(JOURNAL_SUFFIX) and not name.startswith("."):
            with open(os.path.join(folder, name)) as f:
                listed += json.load(f).get("partials", [])
    return listed


def held(job, within=HELD_WITHIN):
    return wait_state(job.proc, ("T", "t"), timeout=within)


def let_go(job):
    job.kill()
    job.resume()
    job.finish()


def recovery_race(campaign, seed, at=None):
    system, standing = RACE_VARIANTS[(seed - 1) % len(RACE_VARIANTS)]
    A = campaign.hashes["A"]
    journal = ["--journal", campaign.journal]
    chunk = ["--chunk", "262144"]
    fill = Spec("fill", {}, ["fill", point("T1"), point("T2")] + chunk + journal, "T2", {}, [])
    second = Spec("fill", {}, ["fill", point("T1"), point("T3")] + chunk + journal, "T3", {}, [])
    run = Spec("run", {}, campaign.run_argv("A", ["T2"]), "T2", {}, [])
    drives = {"T1": campaign.templates["A-T1"],
              "T3": campaign.templates[campaign.template("empty-T3", "T3")]}
    if system == "ext4":
        campaign.fresh_drives(dict(drives, T2=campaign.templates["empty-T2"]))
    else:
        campaign.fresh_drives(drives)
        campaign.mount_tmpfs("T2")
    n = random.Random("special:recovery-race:%d" % seed).randint(2, 4)
    problems = []
    note = "%s, " % system
    landed = False
    dead = campaign.start(fill, "dead", env=held_env(campaign, n))
    if not held(dead):
        note += "the first fill ended before its move %d" % n
        dead.finish()
    else:
        let_go(dead)
        listed = dead_partials(campaign.journal)
        if standing == "live":
            landed, note = live_race(campaign, second, run, listed, problems, note)
        else:
            landed, note = replaced(campaign, second, listed, problems, note)
    for spec in (run, second):
        problems += campaign.run_again(spec)
    problems += campaign.check_drives({"T1": {"": A}, "T2": {"": A}, "T3": {"": A}},
                                      [("T1", ""), ("T2", ""), ("T3", "")]) + \
        campaign.check_journal()
    campaign.record("other", "fill", "race", seed, "move %d, %s" % (n, standing), landed,
                    problems, note, special="recovery-race")


def live_race(campaign, fill, run, listed, problems, note):
    """The run's partial made at a listed name while the second fill recovers."""
    # Removed in the journal's order: held at the first partial still standing (cut to half, as
    # a copy killed mid-write leaves it, so that no replay takes it for its file and moves it),
    # the fill has yet to reach the later names. A plain name (no `_2`): the run plans those as
    # the fill named them.
    standing = [i for i, p in enumerate(listed) if os.path.isfile(p)]
    later = [p for p in listed[standing[0] + 1:] if not os.path.lexists(p[:-len(PARTIAL)]) and
             PLAIN.fullmatch(os.path.basename(p))] if standing else []
    if not later:
        return False, note + "the dead fill left no partial before a name still free (%d listed)" \
            % len(listed)
    first = listed[standing[0]]
    os.truncate(first, os.path.getsize(first) // 2)
    name = next((p for p in later if not os.path.lexists(p)), later[-1])
    if os.path.lexists(name):
        # As a fill killed between listing the name and making its file leaves it: the name
        # free for the run, and no whole partial there for a recovery to move into place.
        os.unlink(name)
    second = campaign.start(fill, "second",
                            env=held_at_removal(campaign, 1, os.path.basename(first)))
    if not held(second):
        second.finish()
        return False, note + "the second fill removed nothing at %s" % os.path.basename(first)
    live = campaign.start(run, "run", env=held_env(campaign, 1, os.path.basename(name)))
    if not held(live):
        second.resume()
        second.finish()
        live.finish()
        return False, note + "the run made nothing at %s" % os.path.basename(name)
    made = os.lstat(name).st_ino if os.path.lexists(name) else None
    second.resume()
    code, lines = second.finish()
    there = os.lstat(name).st_ino if os.path.lexists(name) else None
    if made is not None and there != made:
        problems.append("the recovering fill removed the run's partial %s" %
                        os.path.relpath(name, point("T2")))
    live.resume()
    code, lines = live.finish()
    said = " ".join(lines[-1:])
    if "notSafe" in said or any("no longer the file this run wrote" in line for line in lines):
        problems.append("the run ended notSafe: %s" % said[:160])
    final = name[:-len(PARTIAL)]
    if not os.path.isfile(final) or sha256(final) not in campaign.hashes["A"]:
        problems.append("the run's file %s is not there" % os.path.relpath(final, point("T2")))
    return True, note + "the run's partial at %s" % os.path.relpath(name, point("T2"))


def replaced(campaign, fill, listed, problems, note):
    """Another file put at a listed partial's name before the second fill recovers."""
    standing = [p for p in listed if os.path.isfile(p)]
    if not standing:
        return False, note + "the dead fill made none of its %d listed partials" % len(listed)
    name = standing[-1]
    size = os.path.getsize(name)
    os.unlink(name)
    with open(name, "wb") as f:
        f.write(random.Random(name).randbytes(size))
    code, lines = campaign.start(fill, "second").finish()
    with open(os.path.join(campaign.work, "second.log"), errors="replace") as f:
        told = os.path.basename(name) in f.read()
    shown = os.path.relpath(name, point("T2"))
    if os.path.lexists(name):
        os.unlink(name)  # another's file at a working name: its user's to clear
        note += "left alone%s, removed by hand" % (" with a word" if told else "")
    elif not told:
        problems.append("removed %s, another file at a listed partial's name, without a word" %
                        shown)
    else:
        note += "removed with a word"
    return True, note + " (%s)" % shown
