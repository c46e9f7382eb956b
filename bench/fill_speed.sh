#!/usr/bin/env bash
# Filling a lagging backup copy with 2,000 files of 200 KiB it lacks, against the floor of the same
# files: the least work that gives the fill's guarantee done the plainest fast way, the files
# written to the lagging copy by one cp, its file system then synced once (sync -f: the fill syncs
# the receiving file system once per batch of files), the cache of the copied files dropped (as
# the fill drops its own), then every file read back (cat). The full copy is made once beforehand
# by a mirror, which gives it the manifest a fill reads. Both read their source from the drive:
# the whole page cache is dropped before each timed step when that is allowed (root).
#   bench/fill_speed.sh [BUILD_DIR] [WORK_DIR]
#   (defaults: build, and $TMPDIR or /tmp; FILES and SIZE (bytes a file) change the load, ROUNDS
#   alternates floor and fill that many times, 5 by default, and gives the median of each and of
#   the ratios of each round)
#   SCALE="10000 100000" measures how the fill grows with the copy instead: for each count, a full
#   copy of that many files of SIZE bytes (1 KiB by default here) made by a one-way mirror, then a
#   fill of an empty copy from it: the fill's time, time per file and peak memory, medians of
#   ROUNDS (1 by default here). Run it on a tmpfs or an ext4 image in a private mount namespace
#   (unshare -m), WORK_DIR on it.
set -euo pipefail

build=${1:-build}
work=${2:-${TMPDIR:-/tmp}}/vessik-bench-fill
tool=$build/tools/vessik-engine
files=${FILES:-2000}
size=${SIZE:-$((200 * 1024))}
bytes=$((size * files))

[ -x "$tool" ] || { echo "no tool at $tool: build first" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/card" "$work/full" "$work/Journal"
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/copy_rounds.sh"

if [ -n "${SCALE:-}" ]; then
  size=${SIZE:-1024}
  for n in $SCALE; do
    rm -rf "$work/card" "$work/full" "$work/Journal"
    mkdir -p "$work/card" "$work/full" "$work/Journal"
    makeDrive "$work/card" IMG_ "$n" "$size"
    "$tool" mirror "$work/card" "$work/full" --to-b --journal "$work/Journal" >/dev/null
    rm -rf "$work/card"
    clearFigures fill peak cpu
    for round in $(seq "${ROUNDS:-1}"); do
      rm -rf "$work/lagging" "$work/Journal"
      mkdir -p "$work/lagging" "$work/Journal"
      sync
      read -r fill peak cpu < <(timedPeak "$work/events.jsonl" "$tool" fill "$work/full" \
        "$work/lagging" --journal "$work/Journal")
      case "$(tail -n 1 "$work/events.jsonl")" in
        *"\"copied\":$n,"*) ;;
        *) echo "the fill did not copy every file: $(tail -n 1 "$work/events.jsonl")" >&2; exit 1 ;;
      esac
      printf 'round %d, %d files: fill %.2f s (%.2f s of CPU), peak %d MiB\n' "$round" "$n" \
        "$fill" "$cpu" $((peak / 1024))
      keepFigures fill "$fill" peak "$peak" cpu "$cpu"
    done
    fill=$(median <"$work/fill.txt")
    cpu=$(median <"$work/cpu.txt")
    printf '%d files of %d bytes: fill %.2f s (%.3f ms a file; CPU %.3f ms a file), peak %d MiB (medians of %d)\n' \
      "$n" "$size" "$fill" "$(echo "$fill * 1000 / $n" | bc -l)" \
      "$(echo "$cpu * 1000 / $n" | bc -l)" $(($(median <"$work/peak.txt") / 1024)) "${ROUNDS:-1}"
  done
  exit 0
fi

makeCard "$work/card"
# The full copy: every file, recorded in its manifest.
"$tool" mirror "$work/card" "$work/full" --to-b --journal "$work/Journal" >/dev/null
rm -rf "$work/card"

resetJob() {
  rm -rf "$work/lagging" "$work/Journal"
  mkdir -p "$work/lagging" "$work/Journal"
}
runJob() {
  "$tool" fill "$work/full" "$work/lagging" --journal "$work/Journal" >"$work/events.jsonl"
}
jobCopiedAll() {
  case "$1" in *"\"copied\":$files,"*) return 0 ;; esac
  return 1
}

compareRounds fill "$work/full/DCIM" "${ROUNDS:-5}"
