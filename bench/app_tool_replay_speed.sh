#!/usr/bin/env bash
# vessik-app-tool run replaying a carry of STEPS photos, one every half second of virtual time,
# against the floor of the same lines all due at once: what each step of virtual time costs on
# top of folding the events.
#   bench/app_tool_replay_speed.sh [BUILD_DIR] [WORK_DIR]
#   (defaults: build, and $TMPDIR or /tmp; STEPS, 300 by default; ROUNDS alternates floor and
#   steps that many times, 3 by default, and keeps the best of each)
set -euo pipefail

build=${1:-build}
work=${2:-${TMPDIR:-/tmp}}/vessik-bench-replay
tool=$build/tools/vessik-app-tool/vessik-app-tool
steps=${STEPS:-300}
rounds=${ROUNDS:-3}

[ -x "$tool" ] || { echo "no tool at $tool: build first" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/media/CARD/DCIM/100CANON" "$work/media/Drive1"
trap 'rm -rf "$work"' EXIT
head -c 1000 /dev/zero > "$work/media/CARD/DCIM/100CANON/IMG_0001.JPG"

cat > "$work/plan.jsonl" <<PLAN
{"t":0,"copies":[{"copy":1,"label":"Drive1","state":"mounted","physicalDisk":"d1"}],"sameDiskGroups":[],"version":1,"event":"preflight"}
{"t":1,"media":1,"bytes":1000,"wouldCopy":1,"alreadySafe":0,"helpersSkipped":0,"junkSkipped":[],"examples":[],"folders":{"2024/2024-06-June":1},"dateFallbacks":[],"neededBytes":{"1":1000},"waitingCopies":[],"sameDiskGroups":[],"clipGaps":[],"landing":[],"firstDate":738000000,"lastDate":738000000,"places":{},"version":1,"event":"plan"}
PLAN

# replay FILE SPACING: STEPS file lines SPACING seconds apart, then the verdict.
replay() {
  awk -v n="$steps" -v d="$2" 'BEGIN {
    for (i = 0; i < n; i++)
      printf "{\"t\":%g,\"copy\":1,\"sourcePath\":\"DCIM/100CANON/IMG_0001.JPG\",\"sha256\":\"00\",\"check\":\"ok\",\"destPath\":\"2024/2024-06-June/IMG_%04d.JPG\",\"version\":1,\"event\":\"file\"}\n", 1 + i * d, i
    t = 1 + n * d
    printf "{\"t\":%g,\"version\":1,\"event\":\"copyDone\"}\n", t
    printf "{\"t\":%g,\"jobId\":\"job-1\",\"verdict\":{\"clearCard\":{\"copies\":1}},\"requiredCopies\":1,\"media\":1,\"bytes\":1000,\"copied\":1,\"alreadyPresent\":0,\"helpersSkipped\":0,\"junkSkipped\":[],\"verifiedCopies\":[1],\"waitingCopies\":[],\"lostCopies\":[],\"sameDiskGroups\":[],\"failed\":[],\"cardCountBefore\":1,\"cardCountAfter\":1,\"cardUntouched\":true,\"dateFallbacks\":[],\"clipGaps\":[],\"bytesCopied\":1000,\"version\":1,\"event\":\"summary\"}\n", t
  }' > "$1"
}
replay "$work/floor.jsonl" 0
replay "$work/steps.jsonl" 0.5

# seconds FILE: the wall time of one replayed carry to its verdict.
seconds() {
  rm -rf "$work/store"
  local start end
  start=$(date +%s.%N)
  "$tool" run --store "$work/store" --card "$work/media/CARD" --drive "Drive1=$work/media/Drive1" \
    --replay-plan "$work/plan.jsonl" --replay-run "$1" --go | tail -1 | grep -q '"stage":"done"'
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

best() { printf '%s\n' "$@" | sort -g | head -1; }
floor=() stepped=()
for ((r = 0; r < rounds; r++)); do
  floor+=("$(seconds "$work/floor.jsonl")")
  stepped+=("$(seconds "$work/steps.jsonl")")
done
f=$(best "${floor[@]}")
s=$(best "${stepped[@]}")
printf 'replayed carry of %d photos: all at once %.3f s, one step each %.3f s (%.2f ms a step)\n' \
  "$steps" "$f" "$s" "$(echo "($s - $f) * 1000 / $steps" | bc -l)"
