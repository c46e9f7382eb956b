"""The loop drives: images made, copied, mounted and unmounted in the private mount namespace."""

import os
import shutil
import subprocess
import sys

from .files import sh
from .settings import ALL_DRIVES, IMAGE_MIB, MEDIA


def point(drive):
    return os.path.join(MEDIA, drive)


class Drives:
    def image(self, name):
        return os.path.join(self.work, name + ".img")

    def make_image(self, name, label, mib=IMAGE_MIB):
        """A drive of its own: mkfs gives each its own file-system UUID."""
        path = self.image(name)
        with open(path, "wb") as f:
            f.truncate(mib << 20)
        sh("mkfs.ext4", "-q", "-F", "-L", label, "-E",
           "lazy_itable_init=0,lazy_journal_init=0", path)
        return path

    def mount(self, image, drive):
        os.makedirs(point(drive), exist_ok=True)
        sh("mount", "-o", "loop", image, point(drive))

    def unmount(self, drive, lazy=False):
        sh(*(["umount"] + (["-l"] if lazy else []) + [point(drive)]), check=False)

    def mounted(self, drive):
        with open("/proc/self/mountinfo") as f:
            return any(line.split()[4] == point(drive) for line in f)

    def unmount_all(self):
        for drive in ALL_DRIVES:
            for _ in range(5):
                if not self.mounted(drive):
                    break
                self.unmount(drive)
            if self.mounted(drive):
                self.unmount(drive, lazy=True)

    def mount_tmpfs(self, drive, mib=IMAGE_MIB):
        """A drive on tmpfs at the drive's folder: a file system that gives no file generation."""
        os.makedirs(point(drive), exist_ok=True)
        sh("mount", "-t", "tmpfs", "-o", "size=%dm" % mib, "vessik-" + drive, point(drive))

    def copy_image(self, source, dest):
        sh("cp", "--sparse=always", source, dest)

    def fresh_drives(self, drives):
        """Copies of the seeded drives, mounted at their folders; an empty journal folder."""
        self.unmount_all()
        for drive in ALL_DRIVES:
            if drive in drives:
                self.copy_image(drives[drive], self.image(drive))
                self.mount(self.image(drive), drive)
        shutil.rmtree(self.journal, ignore_errors=True)
        os.makedirs(self.journal)


def mount_source(folder):
    """The device mounted at folder (a loop device's path), or None."""
    with open("/proc/self/mountinfo") as f:
        for line in f:
            fields = line.split()
            if fields[4] == folder:
                return fields[fields.index("-") + 2]
    return None


def in_private_namespace(argv):
    """Runs this script again inside a private mount namespace with /media on a tmpfs."""
    if os.environ.get("VESSIK_CAMPAIGN_NS") == "1":
        sh("mount", "-t", "tmpfs", "-o", "size=64m", "campaign-media", "/media")
        os.makedirs(MEDIA, exist_ok=True)
        return None
    if os.geteuid() != 0:
        sys.exit("fault-campaign: must run as root "
                 "(it mounts loop drives in a namespace of its own)")
    env = dict(os.environ, VESSIK_CAMPAIGN_NS="1")
    return subprocess.call(["unshare", "-m", "--propagation", "private", sys.executable] + argv,
                           env=env)
