"""Two runs of one card onto one drive at once: the first held just before its n-th move (its
partials standing at the plain names) while the second starts and plans, then let go. Every file
once (no `_2` of the same bytes), both jobs honest."""

import random
import time

from ..holds import held_env
from ..settings import WAIT_LINE_WITHIN
from ..watches import wait_state


def same_card(campaign, seed, at=None):
    if "pair:run+same:0" not in campaign.lines:
        campaign.pair("run+same", 0, calibrate=True, special="same-card")

    def start(name, seed, specs):
        n = random.Random("special:same-card:%d" % seed).randint(1, 8)
        first = campaign.start(specs[0], "first", env=held_env(campaign, n))
        held = wait_state(first.proc, ("T", "t"))
        second = campaign.start(specs[1], "second")
        # The first goes on once the second has planned (a line naming where a file goes), says
        # it waits, or ends; a second that waits without a word lets it go after a while.
        second.arm(1, regex=r'destPath|waiting for', stop=False)
        end = time.monotonic() + WAIT_LINE_WITHIN
        with second.cond:
            while not (second.fired or second.eof) and time.monotonic() < end:
                second.cond.wait(0.05)
                with open(second.log.name, errors="replace") as f:
                    if "waiting for" in f.read():
                        break
        first.resume()
        return [first.finish(), second.finish()], held, "move %d" % n

    campaign.pair("run+same", seed, special="same-card", start=start)
