"""The cards (files made from a seed) and the seeded drives every trial starts from."""

import os
import random
import shutil

from .drives import point
from .files import content_hashes, sh
from .settings import CARD_DATE, DRIVES, LIMIT_FILES, MANY_FILES, PATTERN, SMALL_CARDS


class Cards:
    def write_card(self, name, files, seed):
        """files: (relative path, size). Bytes drawn from seed, dated CARD_DATE."""
        folder = os.path.join(self.work, "cards", name)
        rng = random.Random(seed)
        for rel, size in files:
            path = os.path.join(folder, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(rng.randbytes(size))
            os.utime(path, (CARD_DATE, CARD_DATE))
        self.cards[name] = folder
        self.hashes[name] = set(content_hashes(folder))
        return folder

    def make_cards(self):
        # Two camera folders sharing names (JPG + raw pairs, a few clips): `_2` groups.
        rng = random.Random(1)
        files = []
        for camera in ("100CANON", "101CANON"):
            for i in range(1, self.args.pairs_per_folder + 1):
                name = "DCIM/%s/IMG_%04d" % (camera, i)
                files.append((name + ".JPG", rng.randint(4 << 10, 24 << 10)))
                files.append((name + ".CR3", rng.randint(16 << 10, 64 << 10)))
            for i in range(1, self.args.clips_per_folder + 1):
                files.append(("DCIM/%s/MVI_%04d.MOV" % (camera, 90 + i),
                              rng.randint(256 << 10, 1 << 20)))
        self.write_card("A", files, 11)
        # The same names, other bytes and other sizes: a quick mirror takes a name and a size
        # found on both drives for one file.
        self.write_card("B", [(rel, size + 1 + rng.randrange(4096)) for rel, size in files], 22)
        # A's names, sizes and dates, other bytes: what a quick comparison takes for A's files.
        self.write_card("C", files, 55)
        # Two halves of A, for drives that each lack the other's files.
        for half, picks in (("A-even", files[0::2]), ("A-odd", files[1::2])):
            folder = os.path.join(self.work, "cards", half)
            for rel, _ in picks:
                os.makedirs(os.path.dirname(os.path.join(folder, rel)), exist_ok=True)
                shutil.copy2(os.path.join(self.cards["A"], rel), os.path.join(folder, rel))
            self.cards[half] = folder
        # Many small files of sizes apart (the tidy hashes only files of a shared size).
        many = [("DCIM/%03dCANON/IMG_%04d.JPG" % (100 + i // 500, i + 1), 600 + i)
                for i in range(MANY_FILES)]
        self.write_card("many", many, 33)
        limit = [("DCIM/%03dCANON/IMG_%04d.JPG" % (100 + i // 1000, i % 1000 + 1), 256 + i % 1000)
                 for i in range(LIMIT_FILES)]
        self.write_card("limit", limit, 44)
        # Two-file cards for runs one after another during a tidy in place (names apart).
        for c in range(SMALL_CARDS):
            name = "DCIM/100CANON/IMG_%04d" % (5000 + c)
            self.write_card("small-%d" % c, [(name + ".JPG", 3000 + c), (name + ".CR3", 9000 + c)],
                            100 + c)

    def seed_drive(self, name, label, fill=None):
        path = self.make_image(name, label)
        if fill:
            self.unmount_all()
            self.mount(path, label)
            shutil.rmtree(self.journal, ignore_errors=True)
            os.makedirs(self.journal)
            fill(point(label))
            self.unmount(label)
        self.templates[name] = path
        return path

    def run_argv(self, card, copies, pattern=PATTERN):
        argv = ["run", "--source", self.cards[card]]
        for drive in copies:
            argv += ["--copy", "%s=%s" % (drive, point(drive))]
        return argv + ["--required", str(len(copies)), "--tz", "UTC", "--pattern", pattern,
                       "--chunk", "262144", "--journal", self.journal]

    def tool_ok(self, argv):
        result = sh(self.tool, *argv, check=False)
        if result.returncode != 0:
            raise RuntimeError("%s %s failed: %s %s" % (self.tool, " ".join(argv),
                                                        result.stdout[-400:], result.stderr[-400:]))

    def seed_templates(self):
        def ran(card, pattern=PATTERN):
            return lambda root: self.tool_ok(self.run_argv(card, [os.path.basename(root)], pattern))

        def photos(root):
            shutil.copytree(os.path.join(self.cards["A"], "DCIM"), os.path.join(root, "Photos"))

        self.seed_drive("empty-T1", "T1")
        self.seed_drive("empty-T2", "T2")
        self.seed_drive("A-T1", "T1", ran("A"))
        self.seed_drive("B-T2", "T2", ran("B"))
        self.seed_drive("even-T1", "T1", ran("A-even"))
        self.seed_drive("odd-T2", "T2", ran("A-odd"))
        self.seed_drive("photos-T1", "T1", photos)
        self.seed_drive("many-T1", "T1", ran("many", "Incoming"))
        # Drives of the same names, each a drive of its own (another UUID).
        self.swaps = {d: self.seed_drive("other-" + d, d) for d in DRIVES}

    def template(self, name, label, card=None, pattern=PATTERN):
        """A seeded drive made on first use: card run onto it (when given)."""
        if name not in self.templates:
            fill = (lambda root: self.tool_ok(self.run_argv(card, [label], pattern))) if card \
                else None
            self.seed_drive(name, label, fill)
        return name
