#!/usr/bin/env bash
# Mirroring 2,000 files of 200 KiB from one folder to another, against the floor of the same files:
# the least work that gives the mirror's guarantee done the plainest fast way, the files written
# to the target by one cp, the target's file system then synced once (sync -f: the mirror syncs
# the receiving file system once per batch of files), the cache dropped, then every file read back
# (cat). Both read their source from the drive: the page cache is dropped before each timed step
# when that is allowed (root).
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

dropCache() {
  sync
  if [ -w /proc/sys/vm/drop_caches ]; then echo 3 >/proc/sys/vm/drop_caches; fi
}
now() { date +%s.%N; }
seconds() { echo "$2 - $1" | bc -l; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "making $files files of $size bytes ($((bytes / 1024 / 1024)) MiB) in $work"
head -c "$bytes" /dev/urandom >"$work/blob"
(cd "$work/A" && split -b "$size" -d -a 4 ../blob part-)
rm "$work/blob"
# Cameras keep a few hundred files per folder.
(cd "$work/A" && for f in part-*; do
  n=${f#part-}
  d=$((10#$n / 200))
  mkdir -p "DCIM/$((100 + d))CAMERA"
  mv "$f" "DCIM/$((100 + d))CAMERA/IMG_$n.JPG"
done)

rounds=${ROUNDS:-5}
: >"$work/floor.txt"
: >"$work/mirror.txt"
: >"$work/ratio.txt"
for round in $(seq "$rounds"); do
  rm -rf "$work/floor"
  mkdir -p "$work/floor"
  dropCache
  t0=$(now)
  cp -r "$work/A/." "$work/floor/"
  sync -f "$work/floor"
  dropCache
  t1=$(now)
  (cd "$work/floor" && find . -type f -print0 | xargs -0 -r cat >/dev/null)
  t2=$(now)
  rm -rf "$work/floor"

  rm -rf "$work/B" "$journal"
  mkdir -p "$work/B" "$journal"
  dropCache
  t3=$(now)
  "$tool" mirror "$work/A" "$work/B" --journal "$journal" >"$work/events.jsonl"
  t4=$(now)
  summary=$(tail -n 1 "$work/events.jsonl")
  case "$summary" in
    *"\"copiedToB\":$files,"*"\"failed\":[]"*) ;;
    *) echo "the mirror did not copy every file: $summary" >&2; exit 1 ;;
  esac

  floor=$(seconds "$t0" "$t2")
  mirror=$(seconds "$t3" "$t4")
  printf 'round %d: floor %.2f s (write and sync %.2f, read-back %.2f), mirror %.2f s, %.2f times\n' \
    "$round" "$floor" "$(seconds "$t0" "$t1")" "$(seconds "$t1" "$t2")" "$mirror" \
    "$(echo "$mirror / $floor" | bc -l)"
  echo "$floor" >>"$work/floor.txt"
  echo "$mirror" >>"$work/mirror.txt"
  echo "$mirror / $floor" | bc -l >>"$work/ratio.txt"
done

mb=$(echo "$bytes / 1000000" | bc -l)
floor=$(median <"$work/floor.txt")
mirror=$(median <"$work/mirror.txt")
echo "journal in $journal; medians of $rounds rounds:"
printf 'floor (cp, sync -f, cat back): %.2f s (%.0f MB/s)\n' "$floor" "$(echo "$mb / $floor" | bc -l)"
printf 'mirror: %.2f s (%.0f MB/s), %.2f times the floor (median of the rounds'"'"' ratios)\n' \
  "$mirror" "$(echo "$mb / $mirror" | bc -l)" "$(median <"$work/ratio.txt")"
