#!/usr/bin/env bash
# Mirroring 2 GiB in 2,000 files from one folder to another, against the floor of the same files:
# the least work that gives the mirror's guarantee done the plainest fast way, the files written
# to the target by one cp, each then forced to the medium (sync FILE..., an fsync per file: the
# mirror syncs every file it carries), the cache dropped, then every file read back (cat). Both
# read their source from the drive: the page cache is dropped before each timed step when that is
# allowed (root).
#   bench/mirror_speed.sh [BUILD_DIR] [WORK_DIR]
#   (defaults: build, and $TMPDIR or /tmp; FILES and BYTES change the load, JOURNAL puts the job
#   journal elsewhere, e.g. on another device as the computer's own disk is in real use, ROUNDS
#   alternates floor and mirror that many times, 3 by default, and compares the best of each: on a
#   shared machine the other loads only ever make a step slower)
set -euo pipefail

build=${1:-build}
work=${2:-${TMPDIR:-/tmp}}/vessik-bench-mirror
tool=$build/tools/vessik-engine
files=${FILES:-2000}
bytes=${BYTES:-$((2 * 1024 * 1024 * 1024))}
size=$((bytes / files))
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

echo "making $files files of $size bytes ($((bytes / 1024 / 1024)) MiB) in $work"
head -c "$bytes" /dev/urandom >"$work/blob"
(cd "$work/A" && split -b "$size" -d -a 4 ../blob part-)
# Cameras keep a few hundred files per folder.
(cd "$work/A" && for f in part-*; do
  n=${f#part-}
  d=$((10#$n / 200))
  mkdir -p "DCIM/$((100 + d))CAMERA"
  mv "$f" "DCIM/$((100 + d))CAMERA/IMG_$n.JPG"
done)

rounds=${ROUNDS:-3}
bestWrite=""
bestRead=""
bestFloor=""
bestMirror=""
smaller() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi; }
for round in $(seq "$rounds"); do
  rm -rf "$work/floor"
  dropCache
  t0=$(now)
  mkdir -p "$work/floor"
  cp -r "$work/A/." "$work/floor/"
  (cd "$work/floor" && find . -type f -print0 | xargs -0 -r sync)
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

  printf 'round %d: floor %.2f s (write %.2f, read-back %.2f), mirror %.2f s\n' "$round" \
    "$(seconds "$t0" "$t2")" "$(seconds "$t0" "$t1")" "$(seconds "$t1" "$t2")" \
    "$(seconds "$t3" "$t4")"
  bestWrite=$(smaller "$bestWrite" "$(seconds "$t0" "$t1")")
  bestRead=$(smaller "$bestRead" "$(seconds "$t1" "$t2")")
  bestFloor=$(smaller "$bestFloor" "$(seconds "$t0" "$t2")")
  bestMirror=$(smaller "$bestMirror" "$(seconds "$t3" "$t4")")
done

mb=$(echo "$bytes / 1000000" | bc -l)
echo "journal in $journal; best of $rounds rounds:"
printf 'floor: write and fsync per file %.2f s, read-back %.2f s, together %.2f s (%.0f MB/s)\n' \
  "$bestWrite" "$bestRead" "$bestFloor" "$(echo "$mb / $bestFloor" | bc -l)"
printf 'mirror: %.2f s (%.0f MB/s), %.2f times the floor\n' \
  "$bestMirror" "$(echo "$mb / $bestMirror" | bc -l)" "$(echo "$bestMirror / $bestFloor" | bc -l)"
