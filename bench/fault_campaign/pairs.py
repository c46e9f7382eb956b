"""Two jobs on one drive at once."""

import random

from .drives import point
from .files import content_hashes
from .jobs import Spec
from .settings import PATTERN, SMALL_CARDS


class Pairs:
    def pair_specs(self):
        """Pair -> (first job's spec, second's argv and stream, drives, the rerun order,
        expected after the reruns, manifests, what each job owes when it says it succeeded)."""
        s = self.specs()
        A, B, M = self.hashes["A"], self.hashes["B"], self.hashes["many"]
        run_b = lambda drive, pattern=PATTERN: Spec("run", {}, self.run_argv("B", [drive], pattern),
                                                    drive, {}, [])
        run_a1 = Spec("run", {}, self.run_argv("A", ["T1"]), "T1", {}, [])
        run_small = lambda c: Spec("run", {}, self.run_argv("small-%d" % c, ["T1"], "Incoming"),
                                   "T1", {}, [])
        mirror = Spec("mirror", {}, s["mirror"].argv, "T2", {}, [])
        fill = Spec("fill", {}, s["fill"].argv, "T2", {}, [])
        tidy = Spec("tidy", {}, s["tidy-move"].argv, "T1", {}, [], kind="tidy")
        both = [("T1", ""), ("T2", "")]
        return {
            "run+run": dict(first=run_a1, second=run_b("T1"), drives={"T1": "empty-T1"},
                            again=(0, 1), expected={"T1": {"": A | B}}, manifests=[("T1", "")],
                            owes=[{"T1": A}, {"T1": B}]),
            "run+mirror": dict(first=mirror, second=run_b("T2"),
                               drives={"T1": "A-T1", "T2": "empty-T2"}, again=(1, 0),
                               expected={"T1": {"": A | B}, "T2": {"": A | B}}, manifests=both,
                               owes=[{"T2": A}, {"T2": B}]),
            "run+fill": dict(first=fill, second=run_b("T2"),
                             drives={"T1": "A-T1", "T2": "empty-T2"}, again=(0, 1),
                             expected={"T1": {"": A}, "T2": {"": A | B}}, manifests=both,
                             owes=[{"T2": A}, {"T2": B}]),
            # Runs of two-file cards one after another for as long as the tidy lasts: each
            # writes the manifest the tidy rewrites at its end.
            "run+tidy": dict(first=tidy, second=run_small(0), drives={"T1": "many-T1"},
                             again=(0, 1), expected={"T1": {"": M | self.hashes["small-0"]}},
                             manifests=[("T1", "")],
                             owes=[{"T1": M}, {"T1": self.hashes["small-0"]}],
                             loop=run_small),
            # One card twice onto one drive (the same-card bad day, not a pair of its own).
            "run+same": dict(first=run_a1, second=run_a1, drives={"T1": "empty-T1"},
                             again=(0, 1), expected={"T1": {"": A}}, manifests=[("T1", "")],
                             owes=[{"T1": A}, {"T1": A}]),
            "mirror+tidy": dict(first=tidy, second=mirror, drives={"T1": "many-T1", "T2": "B-T2"},
                                again=(0, 1), expected={"T1": {"": M | B}, "T2": {"": M | B}},
                                manifests=both, owes=[{"T1": M}, {"T1": B, "T2": M}]),
        }

    def pair(self, name, seed, calibrate=False, special=None, start=None):
        """special: the other bad day this pair's trial is recorded as; start(name, seed, specs):
        starts both jobs its own way and returns their results, whether they met and the moment
        (start_pair's way by default)."""
        p = self.pair_specs()[name]
        if "loop" in p and not calibrate:
            return self.pair_loop(name, p, seed)
        specs = (p["first"], p["second"])
        self.fresh_drives({d: self.templates[t] for d, t in p["drives"].items()})
        if calibrate:
            results = [self.start(specs[0], "first").finish()]
            results.append(self.start(specs[1], "second").finish())
            overlap = None
        else:
            results, overlap, moment = (start or self.start_pair)(name, seed, specs)
        problems = []
        for i, (spec, (code, lines)) in enumerate(zip(specs, results)):
            if calibrate and not self.claims_success(spec.kind, code, lines):
                problems.append("the %s alone failed (%s): %s" %
                                (spec.name, code, lines[-1][:200] if lines else "no output"))
            if self.claims_success(spec.kind, code, lines):
                owed = {d: {"": h} for d, h in p["owes"][i].items()}
                short = [w for w in self.check_drives(owed, [])
                         if "lacks" in w and "of its files" not in w]
                if short:
                    problems.append("the %s said it succeeded with its drive short: %s" %
                                    (spec.name, short[:2]))
        if calibrate:
            for i in (0, 1):
                self.lines["pair:%s:%d" % (name, i)] = len(results[i][1])
        for i in p["again"]:
            problems += self.run_again(specs[i])
        self.strict_logs = calibrate
        problems += self.check_drives(p["expected"], p["manifests"]) + self.check_journal()
        self.strict_logs = True
        group = "other" if special else "pair"
        if calibrate:
            self.record(group, name, "none", "-", "%d+%d lines" % (len(results[0][1]),
                                                                 len(results[1][1])),
                        None, problems, "one after the other", special=special)
        else:
            self.record(group, name, "both", seed, moment, overlap, problems,
                        "" if overlap else "the first ended before the second began",
                        special=special)

    def start_pair(self, name, seed, specs):
        """Which starts first, and after which line of its stream the other starts."""
        rng = random.Random("pair:%s:%d" % (name, seed))
        lead = 1 if rng.random() < 0.5 else 0
        count = self.lines["pair:%s:%d" % (name, lead)]
        j = 0 if rng.random() < 0.5 else rng.randint(0, count)
        jobs = [None, None]
        jobs[lead] = self.start(specs[lead], "first")
        jobs[lead].arm(j, stop=False)
        overlap = jobs[lead].wait_fired()
        jobs[1 - lead] = self.start(specs[1 - lead], "second")
        results = [jobs[0].finish(), jobs[1].finish()]
        return results, overlap, "%s %d/%d" % (specs[lead].name, j, count)

    def pair_loop(self, name, p, seed):
        """The first job, and runs of one small card after another from line j of its stream for
        as long as it lasts."""
        self.fresh_drives({d: self.templates[t] for d, t in p["drives"].items()})
        rng = random.Random("pair:%s:%d" % (name, seed))
        count = self.lines["pair:%s:0" % name]
        j = 0 if rng.random() < 0.5 else rng.randint(0, count)
        first = self.start(p["first"], "first")
        first.arm(j, stop=False)
        overlap = first.wait_fired()
        runs = []
        while len(runs) < SMALL_CARDS and (not runs or first.proc.poll() is None):
            spec = p["loop"](len(runs))
            runs.append((spec, len(runs)) + self.start(spec, "second").finish())
        problems = []
        code, lines = first.finish()
        if self.claims_success(p["first"].kind, code, lines):
            short = [w for w in self.check_drives({"T1": {"": p["owes"][0]["T1"]}}, [])
                     if "lacks" in w and "of its files" not in w]
            if short:
                problems.append("the tidy said it succeeded with its drive short: %s" % short[:2])
        said = [c for spec, c, code, lines in runs if self.claims_success("run", code, lines)]
        held = set(content_hashes(point("T1")))
        short = [c for c in said if not self.hashes["small-%d" % c] <= held]
        if short:
            problems.append("%d of %d runs said they succeeded with their files short" %
                            (len(short), len(said)))
        again = [(p["first"], None)] + [(spec, c) for spec, c, _, _ in runs]
        for spec, c in again:
            problems += self.run_again(spec)
        expected = set(p["owes"][0]["T1"])
        for _, c, _, _ in runs:
            expected |= self.hashes["small-%d" % c]
        problems += self.check_drives({"T1": {"": expected}}, p["manifests"]) + self.check_journal()
        self.record("pair", name, "both", seed, "%s %d/%d" % (p["first"].name, j, count), overlap,
                    problems, "%d runs" % len(runs))
