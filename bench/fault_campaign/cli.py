"""The command line: which jobs, faults, pairs and other bad days, in a namespace of its own."""

import argparse
import os
import shutil
import sys
import time

from .campaign import Campaign
from .drives import in_private_namespace
from .settings import DEFAULT_FAULTS, FAULTS, JOB_FAULTS, JOBS, MOMENTS, PAIRS
from .specials import SPECIALS


RUN_TIME = ("The default run (every job, fault, pair and bad day: 268 trials) takes about 15 to 20 "
            "minutes on the shared 8-core machine; --trials 3 --pair-trials 5 --special-trials 2 "
            "(174 trials) about 10. What each trial does and checks: the opening text of "
            "bench/fault-campaign.")


def chosen(text, known, what):
    if text == "none":
        return []
    picked = text.split(",")
    for name in picked:
        if name not in known:
            sys.exit("fault-campaign: no %s %s (%s)" % (what, name, ", ".join(known)))
    return picked


def main(command, doc):
    """command: the path of bench/fault-campaign, run again inside the namespace; doc: its
    docstring."""
    began = time.monotonic()
    here = os.path.dirname(os.path.dirname(os.path.realpath(command)))
    parser = argparse.ArgumentParser(description=doc.splitlines()[0], epilog=RUN_TIME)
    parser.add_argument("--tool", default=os.path.join(here, "build/tools/vessik-engine"))
    parser.add_argument("--trials", type=int, default=6, help="trials per job and fault")
    parser.add_argument("--pair-trials", type=int, default=10, help="trials per pair")
    parser.add_argument("--jobs", default=",".join(JOBS), help="jobs, or none")
    parser.add_argument("--faults", help="of %s (default %s, and power for the mirror and the "
                                         "fill)" % (",".join(FAULTS), ",".join(DEFAULT_FAULTS)))
    parser.add_argument("--moments", default=",".join(MOMENTS),
                        help="where faults land, in turn by seed: of " + ",".join(MOMENTS))
    parser.add_argument("--special-trials", type=int, default=3,
                        help="trials of each seeded bad day (all but ulimit, full, power, "
                             "nproc)")
    parser.add_argument("--pairs", default=",".join(PAIRS), help="pairs, or none")
    parser.add_argument("--specials", default=",".join(SPECIALS), help="other bad days, or none")
    parser.add_argument("--when", help="count only the event lines matching this pattern")
    parser.add_argument("--seed", type=int, default=1, help="the first trial's seed")
    parser.add_argument("--replay", help="one trial: JOB:FAULT:SEED[:MOMENT], pair:PAIR:SEED or "
                                         "special:NAME:SEED[:MOMENT]")
    parser.add_argument("--repeat", type=int, default=1,
                        help="runs the replayed trial this many times (a pair's race may "
                             "need a few)")
    parser.add_argument("--pairs-per-folder", type=int, default=12,
                        help="JPG + raw pairs in each camera folder of the card")
    parser.add_argument("--clips-per-folder", type=int, default=2)
    parser.add_argument("--work", default="/var/tmp")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    if not os.access(args.tool, os.X_OK):
        sys.exit("fault-campaign: no tool at %s (build first)" % args.tool)
    jobs = chosen(args.jobs, JOBS, "job")
    faults = chosen(args.faults or ",".join(DEFAULT_FAULTS), FAULTS, "fault")
    job_faults = {job: faults + ([f for f in JOB_FAULTS.get(job, ()) if f not in faults]
                                 if args.faults is None else []) for job in JOBS}
    args.moments = chosen(args.moments, MOMENTS, "moment") or ["line"]
    pairs = chosen(args.pairs, PAIRS, "pair")
    specials = chosen(args.specials, SPECIALS, "special")
    at = None
    if args.replay:
        kind, name, seed = args.replay.split(":")[:3]
        # A key without a moment is one of the campaign before faults landed elsewhere: a line.
        at = (args.replay.split(":")[3:] or ["line"])[0]
        chosen(at, MOMENTS, "moment")
        seeds = [int(seed)] * args.repeat
        if kind == "pair":
            jobs, pairs, specials = [], [chosen(name, PAIRS, "pair")[0]], []
        elif kind == "special":
            jobs, pairs, specials = [], [], [chosen(name, SPECIALS, "special")[0]]
        else:
            jobs, pairs, specials = [kind], [], []
            chosen(kind, JOBS, "job")
            job_faults = {kind: chosen(name, FAULTS, "fault")}
    else:
        seeds = list(range(args.seed, args.seed + args.trials))
    pair_seeds = seeds if args.replay else list(range(args.seed, args.seed + args.pair_trials))
    code = in_private_namespace([os.path.realpath(command)] + sys.argv[1:])
    if code is not None:
        sys.exit(code)

    campaign = Campaign(args)
    ok = False
    try:
        campaign.make_cards()
        campaign.seed_templates()
        print("cards and drives made in %.0f s" % (time.monotonic() - began), flush=True)
        specs = campaign.specs()
        for job in jobs:
            campaign.calibrate(specs[job])
            for fault in job_faults[job]:
                for seed in seeds:
                    campaign.trial(specs[job], fault, seed, at)
        for name in pairs:
            campaign.pair(name, 0, calibrate=True)
            for seed in pair_seeds:
                campaign.pair(name, seed)
        for name in specials:
            for job in SPECIALS[name].needs:
                if job not in campaign.lines:
                    campaign.calibrate(specs[job])
            for seed in seeds if args.replay else SPECIALS[name].seed_list(args):
                SPECIALS[name].trial(campaign, seed, at)
        ok = campaign.summary(began)
    finally:
        campaign.unmount_all()
        if args.keep:
            print("work folder kept: " + campaign.work)
        else:
            shutil.rmtree(campaign.work, ignore_errors=True)
    sys.exit(0 if ok else 1)
