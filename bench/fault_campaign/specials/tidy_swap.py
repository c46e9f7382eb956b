"""A drive swapped under a tidy in place between its scan and its moves."""

import os
import random

from ..drives import mount_source, point
from ..files import diff_state, sh, tree_state
from ..settings import MAX_DELAY


def tidy_swap(campaign, seed, at=None):
    """A tidy in place of T1 stopped after its scan's last line (plus a drawn 0-50 ms, while
    it plans), T1 unmounted and another "T1" (its own UUID, the same files) mounted at its
    folder on the same loop device, so that the folder's device and inode are as scanned.
    The tidy must refuse with words and touch neither drive."""
    spec = campaign.specs()["tidy-move"]
    other = campaign.image("other-many")
    if not os.path.exists(other):
        made = campaign.template("many-other-T1", "T1", "many", "Incoming")
        campaign.copy_image(campaign.templates[made], other)
    scanned = sum(1 for line in campaign.clean_lines["tidy-move"]
                  if '"listing"' in line or '"reading"' in line)
    delay = random.Random("special:tidy-swap:%d" % seed).uniform(0, MAX_DELAY)
    campaign.fresh_drives({"T1": campaign.templates["many-T1"]})
    before = tree_state(point("T1"))
    job = campaign.start(spec)
    job.arm(scanned, delay=delay)
    landed = job.wait_fired()
    problems = []
    note = ""
    swapped = False
    stopped = tree_state(point("T1")) if landed else before
    if landed and diff_state(before, stopped):
        landed = False  # its move log or its moves came first
    else:
        before = stopped
    if landed:
        device = mount_source(point("T1"))
        if sh("umount", point("T1"), check=False).returncode != 0:
            campaign.unmount("T1", lazy=True)
            note = "the tidy held its drive: another loop device; "
        campaign.copy_image(other, campaign.image("swap"))
        in_place = sh("mount", "-o", "loop=" + device, campaign.image("swap"), point("T1"),
                      check=False) if device and not note else None
        if not in_place or in_place.returncode != 0:
            campaign.mount(campaign.image("swap"), "T1")
            note += "mounted on another loop device"
        else:
            note += "mounted on " + device
        swapped_before = tree_state(point("T1"))
        swapped = True
    job.resume()
    code, lines = job.finish()
    if swapped:
        said = campaign.claims_success("tidy", code, lines)
        if said:
            problems.append("said it succeeded on the drive swapped in")
        elif not lines or not any(w in lines[-1] for w in ("streamError", "error", "failed")):
            problems.append("ended (%s) without words: %s" %
                            (code, lines[-1][:120] if lines else "no output"))
        changed = diff_state(swapped_before, tree_state(point("T1")))
        if changed:
            problems.append("touched the drive swapped in: %s" % changed)
        campaign.unmount("T1")
        campaign.mount(campaign.image("T1"), "T1")
        changed = diff_state(before, tree_state(point("T1")))
        if changed:
            problems.append("touched the drive it scanned after it was gone: %s" % changed)
    else:
        note = "the moves began before the swap"
    problems += campaign.run_again(spec, "tidy")
    problems += campaign.check_spec(spec)
    campaign.record("other", "tidy-move", "swap", seed, "line %d/%d+%dms" % (
        scanned, campaign.lines["tidy-move"], round(delay * 1000)), landed, problems, note,
        special="tidy-swap")
