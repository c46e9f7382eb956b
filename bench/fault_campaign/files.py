"""Files on a drive: their hashes, the records and working files among them, a tree's state."""

import hashlib
import os
import re
import subprocess

from .settings import FILLER, LEFTOVER_MARKS, NOT_LISTED_DIRS, NOT_LISTED_FILES


def sh(*argv, check=True, **kw):
    return subprocess.run(argv, check=check, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, **kw)


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def files_below(root, skip_dirs=NOT_LISTED_DIRS):
    """Relative paths of the regular files below root, "/" between components."""
    out = []
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if d not in skip_dirs]
        for name in names:
            full = os.path.join(folder, name)
            if os.path.isfile(full) and not os.path.islink(full):
                out.append(os.path.relpath(full, root).replace(os.sep, "/"))
    return sorted(out)


def is_move_log(rel):
    """A tidy's move log, or one a mirror carried and numbered."""
    return re.fullmatch(r"vessik-moves(_\d+)?\.json", rel.rsplit("/", 1)[-1]) is not None


def is_record_file(rel):
    """A file the user keeps (not a record or a hidden working file)."""
    name = rel.rsplit("/", 1)[-1]
    return not name.startswith(".") and name not in NOT_LISTED_FILES and not is_move_log(rel)


def content_hashes(root):
    """Hash -> relative paths of the user's files below root."""
    found = {}
    for rel in files_below(root):
        if is_record_file(rel) and rel != FILLER:
            found.setdefault(sha256(os.path.join(root, rel)), []).append(rel)
    return found


def placed_hashes(root):
    """content_hashes() of the files at their final names (no partial or temporary)."""
    return {h for h, paths in content_hashes(root).items()
            if any(not any(mark in p for mark in LEFTOVER_MARKS) for p in paths)}


def tree_state(root):
    """Each file and folder below root (lost+found aside) with its size and change time."""
    state = {}
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if d != "lost+found"]
        for name in dirs + names:
            full = os.path.join(folder, name)
            st = os.lstat(full)
            state[os.path.relpath(full, root)] = (st.st_size if not os.path.isdir(full) else -1,
                                                  st.st_mtime_ns)
    return state


def diff_state(before, after):
    """What changed between two tree_state()s, in words (empty when nothing did)."""
    gone = sorted(set(before) - set(after))
    new = sorted(set(after) - set(before))
    changed = sorted(p for p in set(before) & set(after)
                     if before[p] != after[p] and before[p][0] != -1)
    words = []
    for what, paths in (("gone", gone), ("new", new), ("changed", changed)):
        if paths:
            words.append("%d %s (%s)" % (len(paths), what, ", ".join(paths[:2])))
    return "; ".join(words)
