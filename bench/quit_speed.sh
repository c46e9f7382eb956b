#!/usr/bin/env bash
# Time from Quit to the end of the process: with a carry of FILES small files under way (the run
# tool with the real engine, quit in the middle of the FILES/2-th file as the app's Quit does: the
# run is stopped between chunks, its journal written, every thread waited for), and with nothing
# running (the app offscreen, quitting once its first frame is shown). Quit is taken as the moment
# the tool prints its end line (its loop has returned) or the app its first-frame line; the end
# as the moment its output closes. Medians of ROUNDS (5).
#   bench/quit_speed.sh [BUILD_DIR] [WORK_DIR]   (FILES: 2000, ROUNDS: 5)
set -euo pipefail

build=${1:-build}
work=${2:-${TMPDIR:-/tmp}}/vessik-bench-quit
tool=$build/tools/vessik-app-tool/vessik-app-tool
app=$build/Vessik/app/vessik
files=${FILES:-2000}
rounds=${ROUNDS:-5}
[ -x "$tool" ] || tool=$(find "$build" -name vessik-app-tool -type f -perm -u+x | head -1)
[ -x "$app" ] || app=$(find "$build" -name vessik -type f -perm -u+x | head -1)
[ -x "$tool" ] && [ -x "$app" ] || { echo "no tool or app under $build: build first" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/card/DCIM/100CANON"
trap 'rm -rf "$work"' EXIT
for ((i = 0; i < files; i++)); do
  head -c 4096 /dev/urandom >"$work/card/DCIM/100CANON/IMG_$((10000 + i)).JPG"
done
middle=DCIM/100CANON/IMG_$((10000 + files / 2)).JPG

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
# A runtime folder of its own: a Vessik running on this desktop would take each start for a second.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

# Milliseconds from the first output line matching $1 to the end of the output of the command
# that follows.
quitToEnd() {
  local mark=$1
  shift
  local start=""
  while IFS= read -r line; do
    if [ -z "$start" ] && [[ $line == *"$mark"* ]]; then start=$(date +%s%N); fi
  done < <("$@" 2>/dev/null)
  local end
  end=$(date +%s%N)
  [ -n "$start" ] || { echo "never saw $mark" >&2; exit 1; }
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

carrying=()
idle=()
for ((round = 1; round <= rounds; round++)); do
  rm -rf "$work/a" "$work/store" "$work/state"
  mkdir -p "$work/a"
  carrying+=("$(quitToEnd '"end"' "$tool" run --card "$work/card" --drive "A=$work/a" \
    --store "$work/store" --go --free A=1000000000000000 --quit-in "$middle")")
  idle+=("$(VESSIK_QUIT_AFTER_FIRST_FRAME=1 quitToEnd 'first frame' "$app")")
done
echo "quit with a carry of $files files under way: $(printf '%s\n' "${carrying[@]}" | median) ms" \
  "(rounds: ${carrying[*]})"
echo "quit with nothing running: $(printf '%s\n' "${idle[@]}" | median) ms (rounds: ${idle[*]})"
