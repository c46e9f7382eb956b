#!/usr/bin/env bash
# The run's CPU a card file as the card grows: cards of SIZES files of KIB KiB (500 a folder, in
# folders that share their files' names) run onto two fresh tmpfs copies, in a private mount
# namespace on a tmpfs of its own: each run's wall, CPU (user + system), CPU a file in ms and peak
# memory against the bound of 64 MiB + 1 KiB a card file. With BEFORE, that build is run right
# after TOOL in each round, and each size's CPU a file is printed as after / before too.
# Usage (root): bench/scale_speed.sh [TOOL]   (TOOL: build/tools/vessik-engine)
# Environment: SIZES ("5000 20000 50000 200000"), KIB (4), ROUNDS (2), BEFORE, CORES (a taskset
#   list, 2-7), BENCH_DIR (/var/tmp: where the mount point is made), TMPFS_GIB (the tmpfs's size,
#   4 * the largest card by default).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tool=$(realpath "${1:-$here/build/tools/vessik-engine}")
[ -x "$tool" ] || { echo "scale_speed: no tool at $tool" >&2; exit 2; }
before=${BEFORE:+$(realpath "$BEFORE")}
base=$(mktemp -d "${BENCH_DIR:-/var/tmp}/vessik-scale-XXXXXX")
trap 'rm -rf "$base"' EXIT
# shellcheck disable=SC2016
unshare -m --propagation private bash -s "$here" "$base" "$tool" "$before" <<'INNER'
set -euo pipefail
here=$1 base=$2 tool=$3 before=$4
sizes=${SIZES:-5000 20000 50000 200000} kib=${KIB:-4} rounds=${ROUNDS:-2} cores=${CORES:-2-7}
largest=0
for n in $sizes; do [ "$n" -gt "$largest" ] && largest=$n; done
gib=${TMPFS_GIB:-$(((largest * kib * 4 + 1048575) / 1048576 + 1))}
mkdir -p "$base/fs"
mount -t tmpfs -o size="${gib}g" bench "$base/fs"
w=$base/fs
source "$here/bench/timed_run.sh"
one() { # TOOL: seconds, peak KiB, CPU seconds
  rm -rf "$w/c1" "$w/c2" "$w/journal"
  mkdir -p "$w/c1" "$w/c2"
  timedRun "$1" "$w" "$cores"
}
for n in $sizes; do
  rm -rf "$w/card"
  folders=$(((n + 499) / 500))
  for f in $(seq "$folders"); do
    count=$((f < folders ? 500 : n - 500 * (folders - 1)))
    dir=$w/card/DCIM/$(printf '%03d' $((99 + f)))CAM
    mkdir -p "$dir"
    head -c $((count * kib * 1024)) /dev/urandom |
      (cd "$dir" && split -b $((kib * 1024)) -d -a 4 --additional-suffix=.JPG - IMG_)
  done
  bound=$((64 + n / 1024))
  for round in $(seq "$rounds"); do
    cpu_tool=
    for which in tool ${before:+before}; do
      program=$tool
      [ "$which" = before ] && program=$before
      read -r wall kb cpu < <(one "$program")
      per=$(echo "$cpu * 1000 / $n" | bc -l)
      [ "$which" = tool ] && cpu_tool=$cpu
      ratio=
      [ "$which" = before ] && ratio=$(printf ', after / before %.2f' "$(echo "$cpu_tool / $cpu" | bc -l)")
      printf '%7d files, round %d %-6s: %.2f s, CPU %.2f s, %.3f ms a file, peak %d MiB (bound %d)%s; load %s\n' \
        "$n" "$round" "$which" "$wall" "$cpu" "$per" $((kb / 1024)) "$bound" "$ratio" \
        "$(cut -d' ' -f1 /proc/loadavg)"
    done
  done
done
umount "$w"
INNER
