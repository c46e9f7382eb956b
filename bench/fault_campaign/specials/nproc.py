"""Too few threads: jobs under RLIMIT_NPROC of 4 to 12."""

import os

from ..drives import point
from ..files import sh
from ..settings import NPROC_JOBS, NPROC_LIMITS, NPROC_TIMEOUT


def nproc(campaign, seed, at=None):
    """A job run as a user of its own (RLIMIT_NPROC binds no root process) under
    RLIMIT_NPROC of 4 to 12: it may fail, with words, never crash nor hang; run again
    without the limit it finishes its drive."""
    index = (seed - 1) % (len(NPROC_JOBS) * len(NPROC_LIMITS))
    name = NPROC_JOBS[index // len(NPROC_LIMITS)]
    limit = NPROC_LIMITS[index % len(NPROC_LIMITS)]
    spec = campaign.specs()[name]
    campaign.fresh_drives({d: campaign.templates[t] for d, t in spec.drives.items()})
    uid = nproc_user(campaign)
    os.chmod(campaign.work, 0o755)
    home = os.path.join(campaign.work, "home")
    for folder in [point(d) for d in spec.drives] + [campaign.journal, home,
                                                     os.path.join(campaign.work, "state")]:
        os.makedirs(folder, exist_ok=True)
        sh("chown", "-R", "%d:%d" % (uid, uid), folder)
    env = {"HOME": home}
    code, lines = campaign.start(spec, user=uid, nproc=limit, env=env).finish(NPROC_TIMEOUT)
    with open(os.path.join(campaign.work, "job.log")) as f:
        said_on_stderr = f.read().strip()
    problems = []
    if code == "hung":
        problems.append("hung for %d s under --nproc %d" % (NPROC_TIMEOUT, limit))
    elif code < 0 or code >= 128:
        problems.append("died of signal %d under --nproc %d" % (
            -code if code < 0 else code - 128, limit))
    elif code != 0 and not ((lines and "streamError" in lines[-1]) or said_on_stderr):
        problems.append("ended %d under --nproc %d without words" % (code, limit))
    said = campaign.claims_success(spec.kind, code, lines)
    if said:
        wrong = campaign.check_drives(spec.expected, [])
        if wrong:
            problems.append("said it succeeded with the drive short: %s" % wrong[:2])
    last = lines[-1] if lines else (said_on_stderr.splitlines() or [""])[-1]
    note = "succeeded" if said else "ended %s: %s" % (code, last[:90])
    problems += campaign.run_again(spec, user=uid, env=env)
    problems += campaign.check_spec(spec)
    campaign.record("other", name, "nproc", seed, "--nproc %d" % limit, None, problems, note,
                    special="nproc")


def nproc_user(campaign):
    """A user id no other process has (the limit counts every process of the user)."""
    if not hasattr(campaign, "uid"):
        taken = set()
        for pid in os.listdir("/proc"):
            try:
                taken.add(os.stat("/proc/" + pid).st_uid)
            except (OSError, ValueError):
                pass
        campaign.uid = next(u for u in range(61000 + os.getpid() % 3000, 1 << 31)
                            if u not in taken)
    return campaign.uid
