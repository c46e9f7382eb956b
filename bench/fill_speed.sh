#!/usr/bin/env bash
# Filling a lagging backup copy with 2,000 files of 200 KiB it lacks, against the floor of the same
# files: the least work that gives the fill's guarantee done the plainest fast way, the files
# written to the lagging copy by one cp, its file system then synced once (sync -f: the fill syncs
# the receiving file system once per batch of files), the cache dropped, then every file read back
# (cat). The full copy is made once beforehand by a mirror, which gives it the manifest a fill
# reads. Both read their source from the drive: the page cache is dropped before each timed step
# when that is allowed (root).
#   bench/fill_speed.sh [BUILD_DIR] [WORK_DIR]
#   (defaults: build, and $TMPDIR or /tmp; FILES and SIZE (bytes a file) change the load, ROUNDS
#   alternates floor and fill that many times, 5 by default, and gives the median of each and of
#   the ratios of each round)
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

dropCache() {
  sync
  if [ -w /proc/sys/vm/drop_caches ]; then echo 3 >/proc/sys/vm/drop_caches; fi
}
now() { date +%s.%N; }
seconds() { echo "$2 - $1" | bc -l; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "making $files files of $size bytes ($((bytes / 1024 / 1024)) MiB) in $work"
head -c "$bytes" /dev/urandom >"$work/blob"
(cd "$work/card" && split -b "$size" -d -a 4 ../blob part-)
rm "$work/blob"
(cd "$work/card" && for f in part-*; do
  n=${f#part-}
  d=$((10#$n / 200))
  mkdir -p "DCIM/$((100 + d))CAMERA"
  mv "$f" "DCIM/$((100 + d))CAMERA/IMG_$n.JPG"
done)
# The full copy: every file, recorded in its manifest.
"$tool" mirror "$work/card" "$work/full" --to-b --journal "$work/Journal" >/dev/null
rm -rf "$work/card"

rounds=${ROUNDS:-5}
: >"$work/floor.txt"
: >"$work/fill.txt"
: >"$work/ratio.txt"
for round in $(seq "$rounds"); do
  rm -rf "$work/floor"
  mkdir -p "$work/floor"
  dropCache
  t0=$(now)
  cp -r "$work/full/DCIM" "$work/floor/"
  sync -f "$work/floor"
  dropCache
  t1=$(now)
  (cd "$work/floor" && find . -type f -print0 | xargs -0 -r cat >/dev/null)
  t2=$(now)
  rm -rf "$work/floor"

  rm -rf "$work/lagging" "$work/Journal"
  mkdir -p "$work/lagging" "$work/Journal"
  dropCache
  t3=$(now)
  "$tool" fill "$work/full" "$work/lagging" --journal "$work/Journal" >"$work/events.jsonl"
  t4=$(now)
  summary=$(tail -n 1 "$work/events.jsonl")
  case "$summary" in
    *"\"copied\":$files,"*) ;;
    *) echo "the fill did not copy every file: $summary" >&2; exit 1 ;;
  esac

  floor=$(seconds "$t0" "$t2")
  fill=$(seconds "$t3" "$t4")
  printf 'round %d: floor %.2f s (write and sync %.2f, read-back %.2f), fill %.2f s, %.2f times\n' \
    "$round" "$floor" "$(seconds "$t0" "$t1")" "$(seconds "$t1" "$t2")" "$fill" \
    "$(echo "$fill / $floor" | bc -l)"
  echo "$floor" >>"$work/floor.txt"
  echo "$fill" >>"$work/fill.txt"
  echo "$fill / $floor" | bc -l >>"$work/ratio.txt"
done

mb=$(echo "$bytes / 1000000" | bc -l)
floor=$(median <"$work/floor.txt")
fill=$(median <"$work/fill.txt")
echo "medians of $rounds rounds:"
printf 'floor (cp, sync -f, cat back): %.2f s (%.0f MB/s)\n' "$floor" "$(echo "$mb / $floor" | bc -l)"
printf 'fill: %.2f s (%.0f MB/s), %.2f times the floor (median of the rounds'"'"' ratios)\n' \
  "$fill" "$(echo "$mb / $fill" | bc -l)" "$(median <"$work/ratio.txt")"
