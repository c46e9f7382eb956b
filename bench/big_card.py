#!/usr/bin/env python3
"""Makes a big camera card for the app's benchmarks: PHOTOS real JPEGs of 16-64 KiB, each with its
own capture date in Exif, and CLIPS real MP4 clips of 1-5 MB encoded by ffmpeg, spread over FOLDERS
DCIM folders. The same arguments make the same card.

Usage: bench/big_card.py DIR [--photos 19900] [--clips 100] [--folders 20]
"""

import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

DATE_PLACEHOLDER = b"2024:01:01 00:00:00"


def ifd(entries, next_offset, start):
    """A little-endian TIFF IFD at offset start: entries are (tag, type, count, bytes)."""
    head = struct.pack("<H", len(entries))
    extra = b""
    body = b""
    extra_at = start + 2 + 12 * len(entries) + 4
    for tag, kind, count, value in entries:
        if len(value) <= 4:
            body += struct.pack("<HHI", tag, kind, count) + value.ljust(4, b"\0")
        else:
            body += struct.pack("<HHII", tag, kind, count, extra_at + len(extra))
            extra += value + (b"\0" if len(value) % 2 else b"")
    return head + body + struct.pack("<I", next_offset) + extra


def exif_segment():
    """An APP1 Exif segment naming a camera and holding DATE_PLACEHOLDER as DateTimeOriginal."""
    make, model = b"Bench\0", b"Big Card\0"
    ifd0_entries_size = 2 + 12 * 3 + 4
    exif_at = 8 + ifd0_entries_size + len(make) + len(model) + (len(make) % 2) + (len(model) % 2)
    ifd0 = ifd(
        [
            (0x010F, 2, len(make), make),
            (0x0110, 2, len(model), model),
            (0x8769, 4, 1, struct.pack("<I", exif_at)),
        ],
        0,
        8,
    )
    date = DATE_PLACEHOLDER + b"\0"
    exif = ifd([(0x9003, 2, len(date), date)], 0, exif_at)
    tiff = b"II*\0" + struct.pack("<I", 8) + ifd0 + exif
    payload = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def base_jpegs(scratch, count):
    """count JPEGs of noise of growing size, as ffmpeg encodes them, with the Exif segment in."""
    out = []
    segment = exif_segment()
    for i in range(count):
        path = os.path.join(scratch, f"base{i}.jpg")
        side = 160 + 24 * i
        subprocess.run(
            ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             f"cellauto=size={side}x{side}:rule={18 + i}:seed={143 + i}", "-frames:v", "1", "-q:v", "3", path],
            check=True,
        )
        with open(path, "rb") as f:
            data = f.read()
        assert data[:2] == b"\xff\xd8"
        out.append(data[:2] + segment + data[2:])
    return out


def padded(jpeg, size, rng):
    """The JPEG grown to size bytes by comment segments right after its Exif."""
    need = size - len(jpeg)
    if need < 4:
        return jpeg
    pieces = []
    while need >= 4:
        n = min(need, 65535 + 2)
        body = rng.randbytes(n - 4)
        pieces.append(b"\xff\xfe" + struct.pack(">H", len(body) + 2) + body)
        need -= n
    at = 2 + len(exif_segment())
    return jpeg[:at] + b"".join(pieces) + jpeg[at:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir")
    parser.add_argument("--photos", type=int, default=19900)
    parser.add_argument("--clips", type=int, default=100)
    parser.add_argument("--folders", type=int, default=20)
    args = parser.parse_args()
    if shutil.which("ffmpeg") is None:
        sys.exit("big_card: ffmpeg is needed")
    rng = random.Random(143)
    dcim = os.path.join(args.dir, "DCIM")
    folders = [os.path.join(dcim, f"{100 + i}BENCH") for i in range(args.folders)]
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        bases = [b for b in base_jpegs(scratch, 6) if len(b) < 16 * 1024] or base_jpegs(scratch, 1)
        for n in range(args.photos):
            folder = folders[n * args.folders // max(args.photos, 1)]
            seconds = 1704067200 + n * 37
            date = "%04d:%02d:%02d %02d:%02d:%02d" % time_parts(seconds)
            jpeg = rng.choice(bases).replace(DATE_PLACEHOLDER, date.encode(), 1)
            size = rng.randint(16 * 1024, 64 * 1024)
            with open(os.path.join(folder, f"IMG_{n + 1:05d}.JPG"), "wb") as f:
                f.write(padded(jpeg, size, rng))

        def clip(n):
            folder = folders[n * args.folders // max(args.clips, 1)]
            seconds = 1704067200 + n * 3700
            stamp = "%04d-%02d-%02dT%02d:%02d:%02dZ" % time_parts(seconds)
            megabytes = rng_for(n).uniform(1.0, 5.0)
            length = 2.0
            rate = int(megabytes * 8 * 1000 / length)
            subprocess.run(
                ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                 f"testsrc2=size=640x360:rate=25,noise=alls=60:allf=t+u:all_seed={n}",
                 "-t", str(length), "-c:v", "libx264", "-preset", "ultrafast",
                 "-b:v", f"{rate}k", "-minrate", f"{rate}k", "-maxrate", f"{rate}k",
                 "-bufsize", f"{rate}k", "-metadata", f"creation_time={stamp}",
                 os.path.join(folder, f"MVI_{n + 1:05d}.MP4")],
                check=True,
            )

        with ThreadPoolExecutor(max_workers=4) as pool:
            list(pool.map(clip, range(args.clips)))


def rng_for(n):
    return random.Random(1000 + n)


def time_parts(seconds):
    t = time.gmtime(seconds)
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)


if __name__ == "__main__":
    main()
