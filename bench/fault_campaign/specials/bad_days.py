"""A run of many files under a low open-file limit; a run's drive filled mid-run, or cut by a
power loss."""

from ..jobs import Spec
from ..settings import DRIVES, LIMIT_FILES, LIMIT_OPEN


def ulimit(campaign, seed, at=None):
    spec = Spec("run", {"T1": "empty-T1", "T2": "empty-T2"},
                campaign.run_argv("limit", DRIVES), "T2",
                {"T1": {"": campaign.hashes["limit"]}, "T2": {"": campaign.hashes["limit"]}},
                [("T1", ""), ("T2", "")])
    campaign.fresh_drives({d: campaign.templates[t] for d, t in spec.drives.items()})
    code, lines = campaign.start(spec, open_limit=LIMIT_OPEN).finish()
    problems = [] if campaign.claims_success("run", code, lines) else [
        "%d files under ulimit -n %d did not succeed (%s): %s" %
        (LIMIT_FILES, LIMIT_OPEN, code, lines[-1][:200] if lines else "no output")]
    problems += campaign.check_spec(spec)
    campaign.record("other", "ulimit", "-n %d" % LIMIT_OPEN, seed, "%d files" % LIMIT_FILES,
                    None, problems)


def run_fault(fault):
    """The run's trial with fault (full, power), counted among the other bad days."""
    def trial(campaign, seed, at=None):
        before = len(campaign.results)
        campaign.trial(campaign.specs()["run"], fault, seed, at)
        result = campaign.results.pop()
        assert len(campaign.results) == before
        result["group"] = "other"
        result["name"] = "run"
        campaign.results.append(result)
    return trial
