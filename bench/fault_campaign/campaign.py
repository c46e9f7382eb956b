"""A sitting of the campaign: its work folder, cards, drives and results."""

import os
import tempfile

from .cards import Cards
from .checks import Checks
from .drives import Drives
from .faults import Faults
from .jobs import Jobs
from .pairs import Pairs
from .report import Report


class Campaign(Drives, Cards, Jobs, Checks, Faults, Pairs, Report):
    def __init__(self, args):
        self.args = args
        self.tool = os.path.realpath(args.tool)
        self.work = tempfile.mkdtemp(prefix="vessik-fault-campaign-", dir=args.work)
        self.journal = os.path.join(self.work, "Journal")
        self.cards = {}  # name -> folder
        self.hashes = {}  # card name -> set of hashes
        self.templates = {}  # name -> image
        self.swaps = {}  # drive -> image of another drive of that name
        self.lines = {}  # spec name -> clean line count
        self.clean_lines = {}  # spec name -> the clean run's lines
        self.clean_times = {}  # spec name -> when each counted line of the clean run came
        self.appearances = {}  # spec name -> temporary and partial files of the clean run
        self.results = []  # dicts
        # A mirror that carries a tidy's move log fails every trial of that pair alike: said once,
        # by the clean pair, so that the trials show what running at once adds.
        self.strict_logs = True
