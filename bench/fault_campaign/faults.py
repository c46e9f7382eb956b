"""One job, one fault at a drawn moment, the job run again, the drives checked."""

import os
import random
import re
import shutil

from .drives import point
from .files import files_below, sh
from .settings import FILLER, MAX_DELAY
from .watches import RootWatch, TreeWatch, files_open_below


class Faults:
    def calibrate(self, spec):
        self.fresh_drives({d: self.templates[t] for d, t in spec.drives.items()})
        watch = TreeWatch(point(spec.target))
        job = self.start(spec)
        code, lines = job.finish()
        watch.close()
        problems = [] if self.claims_success(spec.kind, code, lines) else [
            "a clean job failed (%s): %s" % (code, lines[-1][:200] if lines else "no output")]
        problems += self.check_spec(spec)
        when = re.compile(self.args.when) if self.args.when else None
        self.lines[spec.name] = sum(1 for line in lines if when is None or when.search(line))
        self.clean_lines[spec.name] = lines
        self.clean_times[spec.name] = ([t for t, line in zip(job.times, job.lines)
                                        if line.strip() and (when is None or when.search(line))],
                                       job.times[-1] if job.times else 0.0)
        self.appearances[spec.name] = watch.count
        self.record("job", spec.name, "none", "-", "%d lines, %d files" %
                    (self.lines[spec.name], watch.count), None, problems)

    def moment(self, key, count):
        """The line after which the fault lands (0 is before the first), or the temporary or
        partial file as it appears (1 is the first)."""
        rng = random.Random(key)
        if rng.random() < 0.25:
            return rng.randint(max(0, count - 2), count)
        return rng.randint(0, count)

    def moment_kind(self, seed):
        """Where a trial's fault lands: the given moments in turn, by seed."""
        return self.args.moments[(seed - 1) % len(self.args.moments)]

    def trial(self, spec, fault, seed, at=None):
        at = at or self.moment_kind(seed)
        key = "%s:%s:%d" % (spec.name, fault, seed)
        files = self.appearances.get(spec.name, 0)
        if at == "file" and not files:
            at = "line"  # the clean job made none
        count = files if at == "file" else self.lines[spec.name]
        k = self.moment(key if at == "line" else key + ":" + at, count)
        delay = random.Random(key + ":delay").uniform(0, MAX_DELAY) if at == "delay" else 0.0
        times, last = self.clean_times.get(spec.name, ([], 0.0))
        if delay and len(times) >= k:
            # A line the clean job outlived by less than twice the delay (a trial runs faster at
            # times): the one before, so that the fault still finds the job running.
            while k > 1 and last - times[k - 1] < 2 * delay:
                k -= 1
        if at == "file":
            k = max(1, k)
            where = "file %d/%d" % (k, count)
        else:
            where = "line %d/%d%s" % (k, count, "+%dms" % round(delay * 1000) if delay else "")
        drives = {d: self.templates[t] for d, t in spec.drives.items()}
        self.fresh_drives(drives)
        target = spec.target
        root = point(target)
        problems = []
        note = ""
        watch = RootWatch(root)
        tree = TreeWatch(root) if at == "file" else None
        job = self.start(spec)
        if tree:
            job.arm_outside()
            tree.call_at(k, job.fire)
        elif k == 0:
            job.arm(0, delay=delay)
        else:
            job.arm(k, self.args.when, delay=delay)
        landed = job.wait_fired()
        if tree:
            tree.close()
        before = len(job.lines)
        seen = False
        filled = False
        if landed:
            # Whether the job had already opened its drive: its root opened or listed, a file
            # or a held folder of it open now, or a line of the job that needs it.
            seen = (watch.touched() or bool(files_open_below(job.proc.pid, root)) or
                    bool(spec.seen and any(spec.seen.search(l) for l in job.lines[:before])))
        watch.close()
        if fault == "kill" or (fault == "power" and landed):
            if fault == "power":
                for drive in drives:
                    self.copy_image(self.image(drive), self.image(drive + "-lost"))
            job.kill()
        elif landed and fault in ("pull", "swap"):
            self.unmount(target, lazy=True)
            if fault == "swap":
                self.copy_image(self.swaps[target], self.image("swap"))
                self.mount(self.image("swap"), target)
        elif landed and fault == "full":
            st = os.statvfs(root)
            room = st.f_bavail * st.f_frsize - (32 << 10)
            if room > 0:
                sh("fallocate", "-l", str(room), os.path.join(root, FILLER))
            filled = True
        job.resume()
        code, lines = job.finish()
        said = self.claims_success(spec.kind, code, lines) and len(lines) > before
        if not landed:
            note = "ended before the fault"
        if fault in ("pull", "swap") and landed:
            strays = []
            if fault == "swap":
                strays = files_below(root, skip_dirs={"lost+found"})
                self.unmount(target)
            left = os.listdir(root)
            if left:
                problems.append("wrote into the mount point folder: %s" % left[:3])
                shutil.rmtree(root)
                os.makedirs(root)
            self.mount(self.image(target), target)
            if fault == "swap" and not seen:
                note = "swapped before the job opened its drive"
            elif strays:
                problems.append("wrote onto the drive swapped in: %s" % strays[:3])
            if said and (seen or fault == "pull"):
                wrong = self.check_drives(spec.expected, [])
                if wrong:
                    problems.append("said it succeeded with the drive short: %s" % wrong[:2])
        if fault == "power" and landed:
            self.unmount_all()
            for drive in drives:
                self.mount(self.image(drive + "-lost"), drive)
        if filled:
            os.unlink(os.path.join(root, FILLER))
            if said:
                wrong = self.check_drives(spec.expected, [])
                if wrong:
                    problems.append("said it succeeded with the drive short: %s" % wrong[:2])
        problems += self.run_again(spec, "job")
        problems += self.check_spec(spec)
        self.record("job", spec.name, fault, seed, where, landed, problems, note, at=at)
