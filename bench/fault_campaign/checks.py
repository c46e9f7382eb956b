"""What the drives and the journal folder must hold after a trial."""

import json
import os

from .drives import point
from .files import content_hashes, files_below, is_move_log, is_record_file, sha256
from .settings import FILLER, LEFTOVER_MARKS, MEDIA_EXTENSIONS


class Checks:
    def check_drives(self, expected, manifests, notes=False):
        problems = []
        for drive, folders in expected.items():
            root = point(drive)
            for folder, hashes in folders.items():
                held = content_hashes(os.path.join(root, folder))
                missing = hashes - set(held)
                extra = set(held) - hashes
                if missing:
                    problems.append("%s/%s lacks %d files" % (drive, folder, len(missing)))
                if extra:
                    problems.append("%s/%s holds %d unknown files: %s" %
                                    (drive, folder, len(extra),
                                     sorted(p for h in extra for p in held[h])[:3]))
                twice = [p for p in held.values() if len(p) > 1]
                if twice:
                    problems.append("%s holds %d files twice: %s" % (drive, len(twice), twice[:2]))
            problems += self.check_records(drive)
        for drive, folder in manifests:
            if not os.path.isfile(os.path.join(point(drive), folder, "vessik-manifest.json")):
                problems.append("%s/%s has no manifest" % (drive, folder))
        if notes:
            problems += self.check_catalog(point("T1"))
        return problems

    def check_records(self, drive):
        problems = []
        root = point(drive)
        every = files_below(root, skip_dirs={"lost+found"})
        left = [rel for rel in every if any(mark in rel for mark in LEFTOVER_MARKS)]
        if left:
            problems.append("%s: left behind %d: %s" % (drive, len(left), left[:3]))
        folders = {os.path.dirname(rel) for rel in every
                   if rel.rsplit("/", 1)[-1] == "vessik-manifest.json"}
        for base in sorted(folders):
            rel = os.path.join(base, "vessik-manifest.json")
            try:
                with open(os.path.join(root, rel)) as f:
                    entries = json.load(f).get("entries", [])
            except (OSError, ValueError) as e:
                problems.append("%s: %s unreadable (%s)" % (drive, rel, e))
                continue
            listed = {}
            twice = []
            for entry in entries:
                if entry.get("path") in listed:
                    twice.append(entry.get("path"))
                listed[entry.get("path")] = entry
            if twice:
                problems.append("%s: %s lists %d paths twice (%s)" % (drive, rel, len(twice),
                                                                      twice[:2]))
            # Files under a folder with a manifest of its own are that manifest's.
            inner = [f[len(base) + 1:] if base else f for f in folders
                     if f != base and (not base or f.startswith(base + "/"))]
            present = [p for p in files_below(os.path.join(root, base))
                       if is_record_file(p) and p != FILLER and
                       not any(p.startswith(i + "/") for i in inner)]
            logs = sorted(p for p in listed if is_move_log(p))
            if logs and self.strict_logs:
                problems.append("%s: %s records a tidy's move log as a file: %s" %
                                (drive, rel, logs[:2]))
            absent = sorted(set(present) - set(listed))
            ghosts = sorted(set(listed) - set(present) - set(logs))
            if absent:
                problems.append("%s: %s lacks %d of its files (%s)" %
                                (drive, rel, len(absent), absent[:2]))
            if ghosts:
                problems.append("%s: %s lists %d files not there (%s)" %
                                (drive, rel, len(ghosts), ghosts[:2]))
            wrong = []
            for path in set(present) & set(listed):
                full = os.path.join(root, base, path)
                entry = listed[path]
                if (entry.get("size") != os.path.getsize(full) or
                        entry.get("sha256") != sha256(full)):
                    wrong.append(path)
            if wrong:
                problems.append("%s: %s has %d wrong records (%s)" %
                                (drive, rel, len(wrong), sorted(wrong)[:2]))
        return problems

    def check_catalog(self, root):
        catalog = os.path.join(root, "Vessik Notes", "catalog.jsonl")
        media = {p for p in files_below(root)
                 if is_record_file(p) and os.path.splitext(p)[1].lower() in MEDIA_EXTENSIONS}
        try:
            with open(catalog) as f:
                paths = [json.loads(line).get("path") for line in f if line.strip()]
        except (OSError, ValueError) as e:
            return ["T1: the notes catalog is unreadable (%s)" % e]
        problems = []
        if len(paths) != len(set(paths)):
            problems.append("T1: the notes catalog lists a file twice")
        if set(paths) != media:
            problems.append("T1: the notes catalog lists %d files of %d" %
                            (len(set(paths) & media), len(media)))
        return problems

    def check_journal(self):
        left = sorted(os.listdir(self.journal))
        return ["the journal folder keeps %s" % left[:4]] if left else []

    def check_spec(self, spec):
        return (self.check_drives(spec.expected, spec.manifests, notes=spec.name == "notes") +
                self.check_journal())
