#!/usr/bin/env bash
# Times `vessik` from launch to its first frame, offscreen, on a fresh data folder holding a run
# history of 10,000 runs; then its CPU use over 5 idle seconds after start-up.
# Usage: bench/app_startup_speed.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?usage: app_startup_speed.sh BUILD_DIR [RUNS]}
runs=${2:-10000}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data/Vessik" "$home/config"

{
  printf '{"runs":['
  for ((i = 0; i < runs; i++)); do
    [ "$i" -gt 0 ] && printf ','
    printf '{"jobId":"job-%d","date":"2024-05-03T10:15:00Z","camera":"GoPro","media":120,' "$i"
    printf '"copied":120,"alreadyPresent":0,"bytes":4000000000,'
    printf '"verdict":{"clearCard":{"copies":2}},"copies":["Drive A","Drive B"],"cameraID":"gopro-1"}'
  done
  printf ']}'
} > "$home/data/Vessik/runs.json"
echo "runs.json: $runs runs, $(stat -c %s "$home/data/Vessik/runs.json") bytes"

# A runtime folder of its own: a Vessik running on this desktop would take each start for a second.
mkdir -m 700 "$home/runtime"
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
for attempt in 1 2 3; do
  VESSIK_QUIT_AFTER_FIRST_FRAME=1 "$build/vessik" 2>/dev/null
done

# Idle: start, let it settle 2 s, then count its CPU ticks over 5 s.
"$build/vessik" 2>/dev/null &
pid=$!
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 5
after=$(ticks)
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "idle CPU over 5 s: $(( (after - before) * 1000 / $(getconf CLK_TCK) )) ms"
