"""A drive of the same name swapped in at a tidy by copy's target while the tidy still reads its
source, before it first writes there."""

import os
import random
import shutil

from ..drives import point
from ..files import files_below
from ..settings import MAX_DELAY


def tidy_target(campaign, seed, at=None):
    spec = campaign.specs()["tidy-copy"]
    lines = campaign.clean_lines["tidy-copy"]
    # The lines before the tidy places anything (it may have made its target folder): its scan
    # of the source and its plan. After the first, so that the tidy has begun (a drive swapped in
    # before it looked is the one it began with).
    reading = next((i for i, line in enumerate(lines) if '"placing"' in line), len(lines))
    rng = random.Random("special:tidy-target:%d" % seed)
    k = rng.randint(min(1, reading - 1), max(1, reading - 1))
    delay = rng.uniform(0, MAX_DELAY)
    campaign.fresh_drives({d: campaign.templates[t] for d, t in spec.drives.items()})
    target = os.path.join(point("T2"), "Tidied")
    job = campaign.start(spec)
    job.arm(k, delay=delay)
    landed = job.wait_fired()
    problems = []
    note = ""
    if landed and files_below(target):
        landed = False
        note = "the tidy had begun placing"
    if landed:
        campaign.unmount("T2", lazy=True)
        campaign.copy_image(campaign.swaps["T2"], campaign.image("swap"))
        campaign.mount(campaign.image("swap"), "T2")
    job.resume()
    code, lines = job.finish()
    if landed:
        if campaign.claims_success("tidy", code, lines):
            problems.append("said it succeeded after its target drive was swapped")
        strays = files_below(point("T2"), skip_dirs={"lost+found"})
        if strays:
            problems.append("wrote onto the drive swapped in: %s" % strays[:3])
        campaign.unmount("T2")
        left = os.listdir(point("T2"))
        if left:
            problems.append("wrote into the mount point folder: %s" % left[:3])
            shutil.rmtree(point("T2"))
            os.makedirs(point("T2"))
        campaign.mount(campaign.image("T2"), "T2")
        note = "ended %s: %s" % (code, lines[-1][:90] if lines else "no output")
    problems += campaign.run_again(spec, "tidy")
    problems += campaign.check_spec(spec)
    campaign.record("other", "tidy-copy", "target", seed, "line %d/%d+%dms" % (
        k, reading, round(delay * 1000)), landed, problems, note, special="tidy-target")
