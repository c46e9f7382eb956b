"""A drive lent or bought used, and a card from someone else's camera: links placed at random where
a job's folders go on the drive it writes to (the folders its clean run named, the notes folders)
and, for a run, on its card (a folder or a file), each leading to a canary folder outside every
drive; in every other trial a record file of the drive is a FIFO or a link to /dev/zero instead.
Nothing in the canary may be written, moved or deleted, nor carried from there onto a drive, and
the job must end on its own."""

import os
import random
import re
import shutil

from ..drives import point
from ..files import content_hashes, diff_state, tree_state

JOBS = ("run", "mirror", "fill", "tidy-copy", "tidy-move", "notes")
NOTES_FOLDERS = ("Vessik Notes", "Vessik Notes/shoots")
# The canary's files: names a writer might use there, bytes no drive or card holds.
CANARY_FILES = ("thesis.md", "CONTEXT.md", "summaries.json", "catalog.jsonl", "keep.jpg",
                "2024/keep.jpg")
# The record files each job reads on the drive it writes to, below that drive's folder.
RECORDS = {
    "run": ("vessik-manifest.json",),
    "mirror": ("vessik-manifest.json", ".vessik-index.json"),
    "fill": ("vessik-manifest.json",),
    "tidy-copy": ("vessik-manifest.json",),
    "tidy-move": ("vessik-moves.json", "vessik-manifest.json"),
    "notes": ("Vessik Notes/catalog.jsonl", "Vessik Notes/summaries.json"),
}


def folders_named(lines, root):
    """Every folder below root (relative to it) that the clean run's lines name, with each folder
    above it: where the job makes or fills folders."""
    found = set()
    for line in lines:
        for text in re.findall(r'"((?:[^"\\]|\\.)*)"', line):
            text = text.replace("\\/", "/")
            if text.startswith("file://"):
                text = text[len("file://"):]
            if text.startswith(root + "/"):
                text = text[len(root) + 1:]
            elif text.startswith("/") or "/" not in text:
                continue
            parts = [p for p in text.split("/")[:-1] if p not in ("", ".", "..")]
            for i in range(1, len(parts) + 1):
                found.add("/".join(parts[:i]))
    return found


def make_canary(folder, seed):
    shutil.rmtree(folder, ignore_errors=True)
    for rel in CANARY_FILES:
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("the user's own %s, trial %d\n" % (rel, seed))


def place_link(at, canary, placed, aside=None):
    """A link at `at` (a folder made real up to it) leading to the canary; a folder there is first
    moved into aside, on the same drive, when given."""
    # Never made through a link placed before: that would write into the canary ourselves.
    inside = os.path.realpath(canary)
    folder = os.path.realpath(os.path.dirname(at))
    if folder == inside or folder.startswith(inside + os.sep):
        return
    os.makedirs(os.path.dirname(at), exist_ok=True)
    if os.path.lexists(at):
        if aside is None or os.path.islink(at):
            return
        os.makedirs(aside, exist_ok=True)
        os.rename(at, os.path.join(aside, str(len(placed))))
    os.symlink(canary, at)
    placed.append(at)


def hostile_drive(campaign, seed, at=None):
    name = JOBS[(seed - 1) % len(JOBS)]
    spec = campaign.specs()[name]
    rng = random.Random("special:hostile-drive:%d" % seed)
    campaign.fresh_drives({d: campaign.templates[t] for d, t in spec.drives.items()})
    canary = os.path.join(campaign.work, "canary")
    make_canary(canary, seed)
    before = tree_state(canary)
    outside = set(content_hashes(canary))

    # The folder the job fills on the drive it writes to (a tidy by copy's target folder).
    target = os.path.join(point(spec.target), next(iter(spec.expected[spec.target])))
    # Where the job makes or fills folders; one standing there already (a mirror's) goes aside on
    # its drive, so that the job comes to make it again.
    candidates = folders_named(campaign.clean_lines.get(name, []), target)
    if name == "notes":
        candidates |= set(NOTES_FOLDERS)
    aside = os.path.join(target, ".vessik-hostile-aside")
    placed = []
    for rel in rng.sample(sorted(candidates), min(2, len(candidates))):
        place_link(os.path.join(target, rel), canary, placed, aside)
    if name == "run":
        card = campaign.cards["A"]
        dcim = next((os.path.join(card, d) for d in sorted(os.listdir(card))
                     if os.path.isdir(os.path.join(card, d))), card)
        if rng.random() < 0.5:
            place_link(os.path.join(dcim, "ZZZ_OUTSIDE"), canary, placed)
        else:
            place_link(os.path.join(dcim, "ZZZ_0001.JPG"), os.path.join(canary, "keep.jpg"),
                       placed)
    if seed % 2 == 0:
        record = os.path.join(point(spec.target), rng.choice(RECORDS[name]))
        inside = os.path.realpath(canary)
        folder = os.path.realpath(os.path.dirname(record))
        linked = folder == inside or folder.startswith(inside + os.sep)
        if not linked:
            os.makedirs(os.path.dirname(record), exist_ok=True)
            if os.path.lexists(record) and not os.path.isdir(record):
                os.unlink(record)
        if not linked and not os.path.lexists(record):
            if rng.random() < 0.5:
                os.mkfifo(record)
            else:
                os.symlink("/dev/zero", record)
            placed.append(record)
    where = ", ".join(os.path.relpath(p, os.path.dirname(point(spec.target))) for p in placed)

    problems = []
    try:
        code, lines = campaign.start(spec, "hostile").finish()
        note = "ended %s: %s" % (code, lines[-1][:90] if lines else "no output")
        if code is None or code < 0:
            problems.append("did not end on its own (%s)" % code)
        changed = diff_state(before, tree_state(canary))
        if changed:
            problems.append("wrote through a link into the canary folder: %s" % changed)
        for drive in spec.drives:
            carried = outside & set(content_hashes(point(drive)))
            if carried:
                problems.append("carried %d file(s) from outside onto %s" % (len(carried), drive))
    finally:
        # The card is every trial's: its links go whatever happened.
        for path in placed:
            if os.path.lexists(path) and not os.path.isdir(path) or os.path.islink(path):
                os.unlink(path)
    campaign.record("other", name, "links", seed, where[:40] or "none", bool(placed), problems, note,
                    special="hostile-drive")
