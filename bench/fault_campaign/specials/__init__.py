"""Other bad days (--specials): each a trial of its own, by name."""

from . import (bad_days, hostile_drive, journal_full, lock_wait, notes_lock, nproc, recovery_race,
               same_card, same_names, stopped_write, tidy_swap, tidy_target)
from ..settings import NPROC_JOBS, NPROC_LIMITS, STOPPED_WRITE_JOBS, STOPPED_WRITE_LET_GO


class Special:
    """trial(campaign, seed, at); seeds: "one" (the first seed), "seeded" (--special-trials of
    them) or a count of its own; needs: the jobs whose clean run it draws its moments from."""

    def __init__(self, trial, seeds="seeded", needs=()):
        self.trial = trial
        self.seeds = seeds
        self.needs = needs

    def seed_list(self, args):
        if self.seeds == "one":
            return [args.seed]
        if self.seeds == "seeded":
            return range(args.seed, args.seed + args.special_trials)
        return range(1, self.seeds + 1)


SPECIALS = {
    "ulimit": Special(bad_days.ulimit, "one"),
    "full": Special(bad_days.run_fault("full"), "one", needs=("run",)),
    "power": Special(bad_days.run_fault("power"), "one", needs=("run",)),
    "same-names": Special(same_names.same_names),
    "tidy-swap": Special(tidy_swap.tidy_swap, needs=("tidy-move",)),
    "nproc": Special(nproc.nproc, len(NPROC_JOBS) * len(NPROC_LIMITS)),
    "lock-wait": Special(lock_wait.lock_wait),
    "journal-full": Special(journal_full.journal_full),
    "recovery-race": Special(recovery_race.recovery_race),
    "notes-lock": Special(notes_lock.notes_lock),
    "lock-stream": Special(lock_wait.lock_stream),
    "same-card": Special(same_card.same_card),
    "tidy-target": Special(tidy_target.tidy_target, needs=("tidy-copy",)),
    "hostile-drive": Special(hostile_drive.hostile_drive, 2 * len(hostile_drive.JOBS),
                             needs=hostile_drive.JOBS),
    "stopped-write": Special(stopped_write.stopped_write,
                             len(STOPPED_WRITE_JOBS) * len(STOPPED_WRITE_LET_GO)),
}
