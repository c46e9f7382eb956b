#!/usr/bin/env bash
# The share clips against their floor, on two cores (taskset -c 0,1): each clip made as the app
# makes it (wall time, peak memory, the GUI thread's worst lateness on a 16 ms beat), beside
# painting its frames alone plus the `ffmpeg` command encoding the same frames saved raw with the
# same settings (libx264 on two sliced threads without look-ahead or B-frames and with one
# reference, yuv420p, BT.709 limited range, 30 frames a second, QuickTime).
# Aims: the run clip (6 s) in at most 12 s, the sort clip (8.5 s) in at most 17 s, within 1.3 × of
# the floor; peak memory within 100 MB of the command's; the beat at most 20 ms late. Last, the
# beat alone for 9 s: what the machine itself adds to the lateness.
# Usage: bench/share_clip.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: share_clip.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
cores=(taskset -c 0,1)

peak() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }

for which in run sort; do
  frames=$([ "$which" = run ] && echo 180 || echo 255)
  read -r seconds late _ < <("${cores[@]}" /usr/bin/time -v -o "$work/make.time" \
    "$build/bench/share_clip" make "$which" "$work/caches")
  painting=$("${cores[@]}" "$build/bench/share_clip" paint "$which" "$work/frames.raw")
  start=$(date +%s.%N)
  "${cores[@]}" /usr/bin/time -v -o "$work/ffmpeg.time" ffmpeg -v error -y -f rawvideo \
    -pix_fmt bgra -s 1080x1920 -r 30 -i "$work/frames.raw" -frames:v "$frames" -c:v libx264 \
    -threads 2 -x264-params rc-lookahead=0:sync-lookahead=0:bframes=0:ref=1:sliced-threads=1 \
    -pix_fmt yuv420p -color_primaries bt709 -color_trc bt709 -colorspace bt709 -color_range tv \
    -f mov "$work/floor.mov"
  encoding=$(echo "$(date +%s.%N) - $start" | bc)
  rm -f "$work/frames.raw"
  floor=$(echo "$painting + $encoding" | bc)
  printf '%s clip: %.2f s (floor %.2f s: painting %.2f s + ffmpeg %.2f s; %.2f x), ' \
    "$which" "$seconds" "$floor" "$painting" "$encoding" "$(echo "$seconds / $floor" | bc -l)"
  printf 'peak %d MB (ffmpeg %d MB), GUI beat at most %s ms late\n' \
    "$(($(peak "$work/make.time") / 1024))" "$(($(peak "$work/ffmpeg.time") / 1024))" "$late"
done
printf 'the beat alone: at most %s ms late\n' "$("${cores[@]}" "$build/bench/share_clip" idle 9)"
