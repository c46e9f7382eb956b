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
