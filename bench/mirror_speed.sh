#!/usr/bin/env bash
# Mirroring 2,000 files of 200 KiB from one folder to another, against the floor of the same files:
# the least work that gives the mirror's guarantee done the plainest fast way, the files written
# to the target by one cp, the target's file system then synced once (sync -f: the mirror syncs
# the receiving file system once per batch of files), the cache of the copied files dropped (as
# the mirror drops its own), then every file read back (cat). Both read their source from the
# drive: the whole page cache is dropped before each timed step when that is allowed (root).
#   bench/mirror_speed.sh [BUILD_DIR] [WORK_DIR]
#   (defaults: build, and $TMPDIR or /tmp; FILES and SIZE (bytes a file; or BYTES in all) change
#   the load, JOURNAL puts the job journal elsewhere, e.g. on another device as the computer's own
#   disk is in real use, ROUNDS alternates floor and mirror that many times, 5 by default, and
#   gives the median of each and of the ratios of each round: the machine's speed drifts less
#   within a round than across rounds)
#   SCALE="10000 100000" measures how the mirror grows with the drives instead: for each count,
#   two drives of that many files of SIZE bytes (1 KiB by default here) whose names differ but
#   whose sizes match, so that the comparison samples every file, mirrored both ways; it gives
#   the comparison alone (mirror-plan, its indexes removed after it), the whole mirror, the time
#   per file and the peak memory, medians of ROUNDS (1 by default here). Run it on a tmpfs or an
#   ext4 image in a private mount namespace (unshare -m), WORK_DIR on it.
set -euo pipefail

build=${1:-build}
work=${2:-${TMPDIR:-/tmp}}/vessik-bench-mirror
tool=$build/tools/vessik-engine
files=${FILES:-2000}
size=${SIZE:-$((200 * 1024))}
[ -z "${BYTES:-}" ] || size=$((BYTES / files))
bytes=$((size * files))

[ -x "$tool" ] || { echo "no tool at $tool: build first" >&2; exit 1; }
rm -rf "$work"
journal=${JOURNAL:-$work/Journal}
mkdir -p "$work/A" "$work/B" "$work/floor" "$journal"
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/copy_rounds.sh"

if [ -n "${SCALE:-}" ]; then
  size=${SIZE:-1024}
  for n in $SCALE; do
    clearFigures compare mirror peak cpu
    for round in $(seq "${ROUNDS:-1}"); do
      rm -rf "$work/A" "$work/B" "$journal"
      mkdir -p "$work/A" "$work/B" "$journal"
      makeDrive "$work/A" IMG_ "$n" "$size"
      makeDrive "$work/B" DSC_ "$n" "$size"
      sync
      read -r compare _ < <(timedPeak "$work/plan.json" "$tool" mirror-plan "$work/A" "$work/B")
      rm -f "$work/A/.vessik-index.json" "$work/B/.vessik-index.json"
      read -r mirror peak cpu < <(timedPeak "$work/events.jsonl" "$tool" mirror "$work/A" "$work/B" \
        --journal "$journal")
      case "$(tail -n 1 "$work/events.jsonl")" in
        *"\"copiedToA\":$n,\"copiedToB\":$n,"*"\"failed\":[]"*) ;;
        *) echo "the mirror did not copy every file: $(tail -n 1 "$work/events.jsonl")" >&2; exit 1 ;;
      esac
      printf 'round %d, %d files a side: comparison %.2f s, mirror %.2f s (%.2f s of CPU), peak %d MiB\n' \
        "$round" "$n" "$compare" "$mirror" "$cpu" $((peak / 1024))
      keepFigures compare "$compare" mirror "$mirror" peak "$peak" cpu "$cpu"
    done
    compare=$(median <"$work/compare.txt")
    mirror=$(median <"$work/mirror.txt")
    cpu=$(median <"$work/cpu.txt")
    printf '%d files a side of %d bytes: comparison %.2f s (%.3f ms a file of the two sides), mirror %.2f s (%.3f ms a file carried; CPU %.3f ms), peak %d MiB (medians of %d)\n' \
      "$n" "$size" "$compare" "$(echo "$compare * 1000 / (2 * $n)" | bc -l)" "$mirror" \
      "$(echo "$mirror * 1000 / (2 * $n)" | bc -l)" "$(echo "$cpu * 1000 / (2 * $n)" | bc -l)" \
      $(($(median <"$work/peak.txt") / 1024)) "${ROUNDS:-1}"
  done
  exit 0
fi

makeCard "$work/A"

resetJob() {
  rm -rf "$work/B" "$journal"
  mkdir -p "$work/B" "$journal"
}
runJob() { "$tool" mirror "$work/A" "$work/B" --journal "$journal" >"$work/events.jsonl"; }
jobCopiedAll() {
  case "$1" in *"\"copiedToB\":$files,"*"\"failed\":[]"*) return 0 ;; esac
  return 1
}

echo "journal in $journal"
compareRounds mirror "$work/A/." "${ROUNDS:-5}"
