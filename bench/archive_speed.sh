#!/usr/bin/env bash
# A card of FILES files of KIB KiB run onto two empty copies and onto two copies whose manifests
# list 200,000 files of other sizes (bench/archive_manifest.awk; none of them on the drive), on a
# tmpfs or an ext4 loop image of its own in a private mount namespace: each run's time, CPU and
# peak memory, and the ratio onto the archive to onto empty copies. With BEFORE, that build is
# run right after TOOL in each round.
# Usage (root): bench/archive_speed.sh [TOOL]   (TOOL: build/tools/vessik-engine)
# Environment: BENCH_FS (tmpfs or ext4), FILES (2000), KIB (64), ROUNDS (3), BEFORE, CORES (a
#   taskset list, 2-5), BENCH_DIR (/var/tmp: where the file system is made).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tool=$(realpath "${1:-$here/build/tools/vessik-engine}")
[ -x "$tool" ] || { echo "archive_speed: no tool at $tool" >&2; exit 2; }
before=${BEFORE:+$(realpath "$BEFORE")}
fs=${BENCH_FS:-tmpfs}
case $fs in tmpfs | ext4) ;; *) echo "archive_speed: BENCH_FS is tmpfs or ext4" >&2; exit 2 ;; esac
base=$(mktemp -d "${BENCH_DIR:-/var/tmp}/vessik-archive-XXXXXX")
trap 'rm -rf "$base"' EXIT
# shellcheck disable=SC2016
unshare -m --propagation private bash -s "$here" "$fs" "$base" "$tool" "$before" <<'INNER'
set -euo pipefail
here=$1 fs=$2 base=$3 tool=$4 before=$5
files=${FILES:-2000} kib=${KIB:-64} rounds=${ROUNDS:-3} cores=${CORES:-2-5}
mkdir -p "$base/fs"
if [ "$fs" = tmpfs ]; then
  mount -t tmpfs -o size=3g bench "$base/fs"
else
  truncate -s 3G "$base/image" && mkfs.ext4 -q -F "$base/image" && mount -o loop "$base/image" "$base/fs"
fi
w=$base/fs
source "$here/bench/timed_run.sh"
mkdir -p "$w/card/DCIM/100CAM"
head -c $((files * kib * 1024)) /dev/urandom >"$w/blob"
(cd "$w/card/DCIM/100CAM" && split -b $((kib * 1024)) -d -a 5 "$w/blob" DSC_ &&
  for f in DSC_*; do mv "$f" "$f.JPG"; done)
rm "$w/blob"
awk -v n=200000 -v first=1000000000 -v step=1 -f "$here/bench/archive_manifest.awk" >"$w/archive.json"
one() { # TOOL MANIFEST|none: seconds, peak KiB, CPU seconds
  rm -rf "$w/c1" "$w/c2" "$w/journal"
  mkdir -p "$w/c1" "$w/c2"
  if [ "$2" != none ]; then
    cp "$2" "$w/c1/vessik-manifest.json"
    cp "$2" "$w/c2/vessik-manifest.json"
  fi
  timedRun "$1" "$w" "$cores"
}
for round in $(seq "$rounds"); do
  for which in tool ${before:+before}; do
    program=$tool
    [ "$which" = before ] && program=$before
    read -r te me ce < <(one "$program" none)
    read -r ta ma ca < <(one "$program" "$w/archive.json")
    printf 'round %d %-6s: empty %.2f s (CPU %.2f s, peak %d MiB), archive %.2f s (CPU %.2f s, peak %d MiB): %.2f times, %+d MiB; load %s\n' \
      "$round" "$which" "$te" "$ce" $((me / 1024)) "$ta" "$ca" $((ma / 1024)) \
      "$(echo "$ta / $te" | bc -l)" $(((ma - me) / 1024)) "$(cut -d' ' -f1 /proc/loadavg)"
  done
done
umount "$w"
INNER
