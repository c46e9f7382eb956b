#!/usr/bin/env bash
# vessik-app-tool run replaying a carry of FILES photos, then the run's library notes with the
# stand-in describer taking half a second a file on virtual time (one step of virtual time a
# file), against the floor of the same notes by `vessik-app-tool notes` with no time to wait: what
# the replay and each step of the notes on virtual time cost on top of the notes' own work.
#   bench/app_tool_notes_replay_speed.sh [BUILD_DIR] [WORK_DIR]
#   (defaults: build, and $TMPDIR or /tmp; FILES, 200 by default; ROUNDS alternates floor and
#   steps that many times, 3 by default, and keeps the best of each; TOOL overrides the tool;
#   KEEP=1 leaves the work folder)
set -euo pipefail

build=${1:-build}
work=${2:-${TMPDIR:-/tmp}}/vessik-bench-notes-replay
tool=${TOOL:-$build/tools/vessik-app-tool/vessik-app-tool}
files=${FILES:-200}
rounds=${ROUNDS:-3}

[ -x "$tool" ] || { echo "no tool at $tool: build first" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/media/CARD/DCIM/100CANON" "$work/media/Drive1/2024/2024-06-June"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
head -c 1000 /dev/zero > "$work/media/CARD/DCIM/100CANON/IMG_0001.JPG"
for ((i = 0; i < files; i++)); do
  head -c 1000 /dev/zero > "$(printf '%s/media/Drive1/2024/2024-06-June/IMG_%04d.JPG' "$work" "$i")"
done

cat > "$work/plan.jsonl" <<PLAN
{"t":0,"copies":[{"copy":1,"label":"Drive1","state":"mounted","physicalDisk":"d1"}],"sameDiskGroups":[],"version":1,"event":"preflight"}
{"t":1,"media":1,"bytes":1000,"wouldCopy":1,"alreadySafe":0,"helpersSkipped":0,"junkSkipped":[],"examples":[],"folders":{"2024/2024-06-June":1},"dateFallbacks":[],"neededBytes":{"1":1000},"waitingCopies":[],"sameDiskGroups":[],"clipGaps":[],"landing":[],"firstDate":738000000,"lastDate":738000000,"places":{},"version":1,"event":"plan"}
PLAN
awk -v n="$files" 'BEGIN {
  for (i = 0; i < n; i++)
    printf "{\"t\":1,\"copy\":1,\"sourcePath\":\"DCIM/100CANON/IMG_0001.JPG\",\"sha256\":\"00\",\"check\":\"ok\",\"destPath\":\"2024/2024-06-June/IMG_%04d.JPG\",\"version\":1,\"event\":\"file\"}\n", i
  printf "{\"t\":1,\"version\":1,\"event\":\"copyDone\"}\n"
  printf "{\"t\":1,\"jobId\":\"job-1\",\"verdict\":{\"clearCard\":{\"copies\":1}},\"requiredCopies\":1,\"media\":1,\"bytes\":1000,\"copied\":1,\"alreadyPresent\":0,\"helpersSkipped\":0,\"junkSkipped\":[],\"verifiedCopies\":[1],\"waitingCopies\":[],\"lostCopies\":[],\"sameDiskGroups\":[],\"failed\":[],\"cardCountBefore\":1,\"cardCountAfter\":1,\"cardUntouched\":true,\"dateFallbacks\":[],\"clipGaps\":[],\"bytesCopied\":1000,\"version\":1,\"event\":\"summary\"}\n"
}' > "$work/run.jsonl"

# elapsed COMMAND...: the wall time of the command, which must print a done notes state.
elapsed() {
  rm -rf "$work/store" "$work/media/Drive1/Vessik Notes"
  local start end
  start=$(date +%s.%N)
  "$@" | grep -q '"kind":"done"'
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

best() { printf '%s\n' "$@" | sort -g | head -1; }
floor=() stepped=()
for ((r = 0; r < rounds; r++)); do
  floor+=("$(elapsed "$tool" notes --job "Drive1=$work/media/Drive1" --describe-seconds 0)")
  stepped+=("$(elapsed "$tool" run --store "$work/store" --card "$work/media/CARD" \
    --drive "Drive1=$work/media/Drive1" --replay-plan "$work/plan.jsonl" \
    --replay-run "$work/run.jsonl" --go --review-flags '[]' --describe-seconds 0.5 --until notes)")
done
f=$(best "${floor[@]}")
s=$(best "${stepped[@]}")
printf 'notes on %d photos: alone %.3f s, after a replayed carry on virtual time %.3f s (%.2f ms a file)\n' \
  "$files" "$f" "$s" "$(echo "($s - $f) * 1000 / $files" | bc -l)"
