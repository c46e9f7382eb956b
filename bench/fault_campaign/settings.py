"""What the campaign works with: its drives, jobs, faults and limits."""

MEDIA = "/media/root"
DRIVES = ("T1", "T2")
ALL_DRIVES = DRIVES + ("T3",)  # T3: a third drive for the same-names trial
JOBS = ("run", "mirror", "fill", "tidy-copy", "tidy-move", "notes")
FAULTS = ("kill", "pull", "swap", "power", "full")
DEFAULT_FAULTS = ("kill", "pull", "swap")
# Faults a job gets besides DEFAULT_FAULTS when --faults is not given.
JOB_FAULTS = {"mirror": ("power",), "fill": ("power",)}
# Where a fault lands: as line k appears, a drawn 0-50 ms after it, or as the n-th temporary or
# partial file appears on the job's drive.
MOMENTS = ("line", "delay", "file")
MAX_DELAY = 0.050
PAIRS = ("run+run", "run+mirror", "run+fill", "run+tidy", "mirror+tidy")
# The names a job writes before it renames them into place (see LEFTOVER_MARKS).
WORKING_MARKS = (".vessik-partial", ".tmp-", ".vessik-hop-")
NPROC_LIMITS = range(4, 13)
NPROC_JOBS = ("run", "mirror", "fill", "tidy-move")
NPROC_TIMEOUT = 120
LOCK_JOBS = ("run", "fill")
SAME_NAMES_ATTEMPTS = 4  # runs started until one holds with some of its names still free
STOP_WITHIN = 2.0  # seconds a stopped job may take to end while it waits for a lock
LOCK_NAME = ".vessik-manifest.lock"
IMAGE_MIB = 128  # a tidy wants 64 MiB free beside its files
PATTERN = "{yyyy}/{yyyy}-{mm}"
CARD_DATE = 1717416000  # 2024-06-03
MANY_FILES = 2000
LIMIT_FILES = 3000
LIMIT_OPEN = 256
SMALL_CARDS = 60
# Names a finished job never leaves on a drive.
LEFTOVER_MARKS = (".vessik-partial", ".tmp-", ".vessik-hop-", ".vessik-write-test",
                  ".vessik-manifest.lock")
# Files below a manifest's folder that it does not list.
NOT_LISTED_DIRS = {"Vessik Notes", "lost+found"}
NOT_LISTED_FILES = {"vessik-manifest.json", "vessik-moves.json"}
MEDIA_EXTENSIONS = {".jpg", ".cr3", ".mov"}
JOB_TIMEOUT = 300
LANDED_FLOOR = 0.8
FILLER = "filler.bin"
# The full journal folder: the jobs it meets, and the tmpfs it is (filled to its last page).
JOURNAL_FULL_JOBS = ("fill", "mirror")
JOURNAL_FULL_KIB = 256
MANIFEST_TEMPORARY = "vessik-manifest.json.tmp-"
# A recovery racing a live job's partial: (the receiving drive's file system, what stands at the
# dead job's listed name), in turn by seed.
RACE_VARIANTS = (("ext4", "live"), ("tmpfs", "live"), ("tmpfs", "replaced"))
HELD_WITHIN = 120  # seconds a job may take to reach the call it is held at
# The notes lock held by another process: the signal that stops the waiting notes, by seed.
NOTES_LOCK_NAME = ".vessik-notes.lock"
NOTES_STOP_SIGNALS = ("SIGINT", "SIGTERM")
WAIT_LINE_WITHIN = 10.0  # seconds a waiting job may take to say whom it waits for
# A stream of writers taking a drive's manifest lock back to back while a job waits for it.
STREAM_JOBS = ("run", "fill")
STREAM_WRITERS = 6
STREAM_ROUNDS = 3
STREAM_HOLD = 0.150
STREAM_WITHIN = 10.0
# Writers that began waiting after the job but may be served before it.
STREAM_SERVED_BEFORE = 0
JOURNAL_SUFFIX = ".json"
# A job stopped while its manifest write waits for another process's lock: the jobs in turn by
# seed, then the holder letting go at once or this long after the stop.
STOPPED_WRITE_JOBS = ("run", "fill", "mirror", "tidy-copy")
STOPPED_WRITE_LET_GO = (0.0, 0.25)
