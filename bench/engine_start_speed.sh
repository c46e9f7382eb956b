#!/usr/bin/env bash
# How soon vessik-engine gets going: `run` of a card of one photo to its first event, and `look`
# and `notes` of one photo to their end, warm (the programs and their libraries already in the
# page cache) and cold (the whole page cache dropped before each start; root only). A copy loads
# no media library; `look` and `notes` load them on their first photo.
#   bench/engine_start_speed.sh [BUILD_DIR] [RUNS]   (defaults: build, 9; medians with min-max)
set -euo pipefail
build=${1:-build}
runs=${2:-9}
tool=$build/tools/vessik-engine
[ -x "$tool" ] || { echo "no tool at $tool: build first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vessik-engine-start-XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/card/DCIM/100CAM" "$work/photos"
ffmpeg -loglevel error -f lavfi -i testsrc=size=4000x3000:rate=1 -frames:v 1 \
  "$work/photos/IMG_0001.JPG"
cp "$work/photos/IMG_0001.JPG" "$work/card/DCIM/100CAM/"

cold=0
{ echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null && cold=1
dropCache() {
  sync
  echo 3 >/proc/sys/vm/drop_caches
}
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.0f (%.0f-%.0f)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }

# Milliseconds from the start of the command to its first line of output; the rest is drained.
firstLine() {
  local start=$EPOCHREALTIME end line
  {
    read -r line || true
    end=$EPOCHREALTIME
    cat >/dev/null
  } < <("$@" 2>/dev/null)
  echo "($end - $start) * 1000" | bc -l
}
# Milliseconds from the start of the command to its end.
whole() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  echo "($EPOCHREALTIME - $start) * 1000" | bc -l
}

run() {
  rm -rf "$work/copy" "$work/journal"
  mkdir -p "$work/copy"
  firstLine "$tool" run --source "$work/card" --copy "One=$work/copy" --disk 1:bench-start \
    --journal "$work/journal" --tz UTC
}
look() { whole "$tool" look "$work/photos/IMG_0001.JPG"; }
notes() {
  rm -rf "$work/photos/Vessik Notes"
  whole "$tool" notes "$work/photos"
}

for step in run look notes; do
  "$step" >/dev/null  # warm-up
  for i in $(seq "$runs"); do "$step"; done | median >"$work/warm"
  printf '%-6s warm: %s ms' "$step" "$(cat "$work/warm")"
  if [ "$cold" = 1 ]; then
    for i in $(seq "$runs"); do
      dropCache
      "$step"
    done | median >"$work/cold"
    printf ', cold: %s ms' "$(cat "$work/cold")"
  fi
  echo
done
[ "$cold" = 1 ] || echo "(no cold figures: cannot drop the page cache without root)"
