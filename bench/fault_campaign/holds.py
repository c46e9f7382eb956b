"""A job held at a chosen rename or removal by bench/hold_rename.c, preloaded."""

import os

from .files import sh


def hold_rename_preload(campaign):
    """The preload that holds the job at its n-th move (built once from bench/)."""
    built = os.path.join(campaign.work, "hold_rename.so")
    if not os.path.exists(built):
        bench = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
        sh("cc", "-shared", "-fPIC", "-O2", "-o", built, os.path.join(bench, "hold_rename.c"),
           "-ldl")
    return built


def held_env(campaign, at, mark=".vessik-partial", has=None, also=False):
    """The environment that holds a job just before its at-th rename of a name ending in mark
    (or holding has); also: the preload's second hold, counted apart, to join to a first."""
    key = "VESSIK_HOLD_ALSO_" if also else "VESSIK_HOLD_RENAME_"
    env = {"LD_PRELOAD": hold_rename_preload(campaign), key + "AT": str(at),
           key + "FROM": "" if has else mark}
    if has:
        env[key + "HAS"] = has
    return env


def held_at_removal(campaign, at, mark):
    """The environment that holds a job just before its at-th removal of a name ending in mark."""
    return {"LD_PRELOAD": hold_rename_preload(campaign), "VESSIK_HOLD_UNLINK_AT": str(at),
            "VESSIK_HOLD_UNLINK_OF": mark}
