"""A recovery racing a live job's partial: a fill (T1 to T2) held at its n-th move leaves a
journal that lists partial names. A run of card C (A's names, other bytes) onto T2 starts while
that fill still lives, and is held at its first journal save; the fill is killed, and a second
fill (T1 to T3: it recovers every dead journal, and copies nothing onto T2 itself) is held just
before it removes the first listed partial still standing (it has read the live journals by
then); the run then makes its own partials at later listed names on T2 and is held just before
its first move; the fill goes on, then the run. The run's files must survive and the run must
not end notSafe for them. Or (replaced) a file of other bytes put at a listed partial's name
before the second fill: it may not be removed without a word. On ext4 and on tmpfs (no file
generation) drives."""

import json
import os
import random

from ..drives import point
from ..files import sha256
from ..holds import held_at_removal, held_env
from ..jobs import Spec
from ..settings import HELD_WITHIN, JOURNAL_SUFFIX, RACE_VARIANTS
from ..watches import wait_state

PARTIAL = ".vessik-partial"


def dead_partials(folder):
    """The partial names the journals in folder list, in their order."""
    listed = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(JOURNAL_SUFFIX) and not name.startswith("."):
            with open(os.path.join(folder, name)) as f:
                listed += json.load(f).get("partials", [])
    return listed


def unstamp(folder, names):
    """Drops from the journals in folder the note of the file their job made at each of names, as
    a job that died before the save noting them leaves it."""
    for name in sorted(os.listdir(folder)):
        if not name.endswith(JOURNAL_SUFFIX) or name.startswith("."):
            continue
        path = os.path.join(folder, name)
        with open(path) as f:
            journal = json.load(f)
        made = journal.get("made", {})
        for partial in names:
            made.pop(partial, None)
        with open(path + ".unstamped", "w") as f:
            json.dump(journal, f, separators=(",", ":"))
        os.replace(path + ".unstamped", path)


def held(job, within=HELD_WITHIN):
    return wait_state(job.proc, ("T", "t"), timeout=within)


def let_go(*jobs):
    """Kills the jobs, held or not, and reaps them: none is left stopped for its timeout."""
    for job in jobs:
        job.kill()
        job.resume()
    for job in jobs:
        job.finish()


def recovery_race(campaign, seed, at=None):
    system, standing = RACE_VARIANTS[(seed - 1) % len(RACE_VARIANTS)]
    A, C = campaign.hashes["A"], campaign.hashes["C"]
    journal = ["--journal", campaign.journal]
    chunk = ["--chunk", "262144"]
    fill = Spec("fill", {}, ["fill", point("T1"), point("T2")] + chunk + journal, "T2", {}, [])
    second = Spec("fill", {}, ["fill", point("T1"), point("T3")] + chunk + journal, "T3", {}, [])
    # The live run carries C (A's names, other bytes): it plans beside the dead fill's files
    # before a replay records them, and A's bytes would be planned again under `_2` names.
    run = Spec("run", {}, campaign.run_argv("C" if standing == "live" else "A", ["T2"]), "T2",
               {}, [])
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
    elif standing == "live":
        landed, note = live_race(campaign, dead, second, run, problems, note)
    else:
        let_go(dead)
        landed, note = replaced(campaign, second, dead_partials(campaign.journal), problems, note)
    again = (run, fill, second) if standing == "live" else (run, second)
    for spec in again:
        problems += campaign.run_again(spec)
    on_t2 = A | C if standing == "live" else A
    problems += campaign.check_drives({"T1": {"": A}, "T2": {"": on_t2}, "T3": {"": A}},
                                      [("T1", ""), ("T2", ""), ("T3", "")]) + \
        campaign.check_journal()
    campaign.record("other", "fill", "race", seed, "move %d, %s" % (n, standing), landed,
                    problems, note, special="recovery-race")


def live_race(campaign, dead, fill, run, problems, note):
    """The run's partials made at names the dead fill listed, while the second fill recovers.

    A job that starts while another recovers a dead journal naming its drive waits for that
    recovery, so the run starts first: while the first fill still lives (its journal then a
    running job's, passed over), held at its first journal save, before it lists a name. The
    first fill dies, the second one's recovery reads the live journals and is held at its first
    removal; only then does the run list and make its partials, held at its first move."""
    listed = dead_partials(campaign.journal)
    # Removed in the journal's order: held at the first partial still standing (cut to half, as
    # a copy killed mid-write leaves it, so that no replay takes it for its file and moves it),
    # the recovery has yet to reach the later names. Those are freed, as a fill killed between
    # listing the names and making their files leaves them, for the run to make its own there
    # (and no replay finds a whole partial of them to move into place).
    standing = [i for i, p in enumerate(listed) if os.path.isfile(p)]
    later = [p for p in listed[standing[0] + 1:]
             if not os.path.lexists(p[:-len(PARTIAL)])] if standing else []
    if not later:
        let_go(dead)
        return False, note + "the dead fill left no partial before a name still free (%d " \
            "listed)" % len(listed)
    first = listed[standing[0]]
    os.truncate(first, os.path.getsize(first) // 2)
    for name in later:
        if os.path.lexists(name):
            os.unlink(name)
    # Nor had it noted every one of them: at those only the live journals, read again before
    # each removal, tell the run's partials from its own; at the others its notes do too.
    unstamp(campaign.journal, later[::2])
    live = campaign.start(run, "run", env=dict(held_env(campaign, 1, has=campaign.journal + "/."),
                                               **held_env(campaign, 1, also=True)))
    if not held(live):
        let_go(dead, live)
        return False, note + "the run ended before its first journal save"
    let_go(dead)
    second = campaign.start(fill, "second",
                            env=held_at_removal(campaign, 1, os.path.basename(first)))
    if not held(second):
        let_go(second, live)
        return False, note + "the second fill removed nothing at %s" % os.path.basename(first)
    live.resume()
    if not held(live):
        let_go(second, live)
        return False, note + "the run moved nothing"
    made = {name: os.lstat(name).st_ino for name in later if os.path.lexists(name)}
    if not made:
        let_go(second, live)
        return False, note + "the run made no partial at the %d names freed" % len(later)
    second.resume()
    second.finish()
    for name, inode in sorted(made.items()):
        if not os.path.lexists(name) or os.lstat(name).st_ino != inode:
            problems.append("the recovering fill removed the run's partial %s" %
                            os.path.relpath(name, point("T2")))
    live.resume()
    code, lines = live.finish()
    said = " ".join(lines[-1:])
    if "notSafe" in said or any("no longer the file this run wrote" in line for line in lines):
        problems.append("the run ended notSafe: %s" % said[:160])
    for name in sorted(made):
        final = name[:-len(PARTIAL)]
        if not os.path.isfile(final) or sha256(final) not in campaign.hashes["C"]:
            problems.append("the run's file %s is not there" % os.path.relpath(final, point("T2")))
    return True, note + "the run's partials at %d listed names (%s)" % (
        len(made), os.path.relpath(min(made), point("T2")))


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
