#!/usr/bin/env python3
"""A photographer's big card for the app's benchmarks: PHOTOS small JPEGs (16-64 KiB, each with its
own Exif capture date and the camera, a Canon EOS R6) and CLIPS MP4 clips (1-5 MB, made by ffmpeg,
each with its own creation time), spread over FOLDERS DCIM folders as a Canon camera files them.
Every file's bytes differ.

Usage: bench/big_card.py CARD_DIR [--photos 19900] [--clips 100] [--folders 20] [--seed 1]
Needs ffmpeg. CARD_DIR must not exist yet (or be empty).
"""

import argparse
import datetime
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

KIB = 1024


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", *args], check=True)


def exif_segment(when, make=b"Canon", model=b"Canon EOS R6"):
    """An APP1 Exif segment (big-endian TIFF) holding Make, Model and DateTimeOriginal."""
    stamp = when.strftime("%Y:%m:%d %H:%M:%S").encode() + b"\0"
    make += b"\0"
    model += b"\0"
    # IFD0: Make, Model, ExifIFD pointer; then the Exif IFD: DateTimeOriginal.
    ifd0_at = 8
    ifd0_size = 2 + 3 * 12 + 4
    exif_at = ifd0_at + ifd0_size
    exif_size = 2 + 1 * 12 + 4
    data_at = exif_at + exif_size
    make_at = data_at
    model_at = make_at + len(make)
    stamp_at = model_at + len(model)
    tiff = b"MM\0\x2a" + struct.pack(">I", ifd0_at)
    tiff += struct.pack(">H", 3)
    tiff += struct.pack(">HHII", 0x010F, 2, len(make), make_at)
    tiff += struct.pack(">HHII", 0x0110, 2, len(model), model_at)
    tiff += struct.pack(">HHII", 0x8769, 4, 1, exif_at)
    tiff += struct.pack(">I", 0)
    tiff += struct.pack(">H", 1)
    tiff += struct.pack(">HHII", 0x9003, 2, len(stamp), stamp_at)
    tiff += struct.pack(">I", 0)
    tiff += make + model + stamp
    body = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


def comment_segments(size, rng):
    """COM segments of size bytes in all, random filler: the file's own bytes."""
    out = b""
    while size > 4:
        part = min(size, 65535 + 2)
        body = rng.randbytes(part - 4)
        out += b"\xff\xfe" + struct.pack(">H", len(body) + 2) + body
        size -= part
    return out


def make_bases(work, count):
    """Real JPEGs of noise at sizes from about 8 to 15 KiB: each photo is one of them grown."""
    bases = []
    for i in range(count):
        w = 96 + 8 * (i % 6)
        path = os.path.join(work, f"base{i}.jpg")
        ffmpeg("-f", "lavfi", "-i", f"testsrc2=s={w}x{w},noise=alls=60:all_seed={i + 1}",
               "-frames:v", "1", "-q:v", "3", path)
        with open(path, "rb") as f:
            bases.append(f.read())
    return bases


def make_clip_bases(work):
    """MP4 clips of about 1, 2, 3, 4 and 5 MB (two seconds of noise at a fixed bit rate)."""
    clips = []
    for mb in (1.0, 1.6, 2.4, 3.2, 3.8):
        path = os.path.join(work, f"clip{mb}.mp4")
        rate = f"{int(mb * 4000)}k"
        ffmpeg("-f", "lavfi", "-i", f"testsrc2=s=320x180:r=25:d=2,noise=alls=40:allf=t",
               "-c:v", "libx264", "-preset", "ultrafast", "-b:v", rate, "-minrate", rate,
               "-maxrate", rate, "-bufsize", rate, "-pix_fmt", "yuv420p", path)
        clips.append(path)
    return clips


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("card")
    parser.add_argument("--photos", type=int, default=19900)
    parser.add_argument("--clips", type=int, default=100)
    parser.add_argument("--folders", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if shutil.which("ffmpeg") is None:
        sys.exit("big_card: ffmpeg is needed")
    if os.path.exists(args.card) and os.listdir(args.card):
        sys.exit(f"big_card: {args.card} is not empty")
    rng = random.Random(args.seed)
    start = datetime.datetime(2024, 6, 1, 8, 0, 0)
    with tempfile.TemporaryDirectory() as work:
        bases = make_bases(work, 24)
        clip_bases = make_clip_bases(work)
        photos_per = -(-args.photos // args.folders)
        clips_per = -(-args.clips // args.folders)
        photo = clip = 0
        for f in range(args.folders):
            folder = os.path.join(args.card, "DCIM", f"{100 + f}CANON")
            os.makedirs(folder, exist_ok=True)
            for _ in range(min(photos_per, args.photos - photo)):
                photo += 1
                when = start + datetime.timedelta(seconds=7 * photo)
                base = rng.choice(bases)
                target = rng.randint(16 * KIB, 64 * KIB)
                exif = exif_segment(when)
                pad = max(0, target - len(base) - len(exif))
                data = base[:2] + exif + comment_segments(pad, rng) + base[2:]
                path = os.path.join(folder, f"IMG_{photo % 10000:04d}.JPG")
                with open(path, "wb") as out:
                    out.write(data)
                stamp = when.replace(tzinfo=datetime.timezone.utc).timestamp()
                os.utime(path, (stamp, stamp))
            for _ in range(min(clips_per, args.clips - clip)):
                clip += 1
                when = start + datetime.timedelta(seconds=7 * photo + clip)
                path = os.path.join(folder, f"MVI_{clip:04d}.MP4")
                # A copy of a base clip with its own creation time and comment: its own bytes.
                ffmpeg("-i", rng.choice(clip_bases), "-c", "copy", "-metadata",
                       f"creation_time={when.isoformat()}Z", "-metadata",
                       f"comment=clip {clip} {rng.getrandbits(64):016x}", path)
                stamp = when.replace(tzinfo=datetime.timezone.utc).timestamp()
                os.utime(path, (stamp, stamp))
    print(f"{args.card}: {photo} photos and {clip} clips in {args.folders} folders")


if __name__ == "__main__":
    main()
