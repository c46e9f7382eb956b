#!/usr/bin/env bash
# A photographer's big card through the app beside the engine: a card of 19,900 small JPEGs and
# 100 clips (bench/big_card.py) carried onto two fresh ext4 loop drives, T7 and T9, in a
# private mount namespace, ROUNDS times each:
#   engine  `vessik-engine run` of the card: wall seconds and peak memory;
#   app     `vessik-app-tool run --go` (the app's run model, headless; NOTES=1 adds
#           `--until notes`): from the tool's own stage lines the plan (check in to the carry's
#           start), the carry (carry to recount), the hand back after the recount (done, less the
#           recount's shown 1.1 s or the card check's arrival, whichever is later), the tool's end
#           after the stamp (the notes' end with NOTES=1), and peak memory;
#   window  (WINDOW=1) `vessik` itself on Xvfb display DISPLAY_NUM (144) with openbox, the card
#           plugged once the desk is up and carried by autopilot: the carry (its first folder
#           made on T7 to the run saved in runs.json), and the frames rendered meanwhile and
#           around the hand back, from Qt's render timing (the longest gap between two, the gaps
#           over 100 ms; a frame is drawn only when something moves, and the walking mascot
#           moves all through the carry). PERF=FILE also records `perf record` of the app's GUI
#           thread from the carry's start to 3 s after the stamp into FILE (with PERF_ARGS
#           added); with PERF_ARGS='-e sched:sched_switch -e cpu-clock -F 999' the longest the
#           GUI thread ran between two waits for events.
# Usage (root): bench/big_card_speed.sh [BUILD_DIR]   (build by default)
# Needs ffmpeg and python3 for the card; with WINDOW, Xvfb and openbox (apt-get install -y xvfb
# openbox), with PERF, perf (linux-perf), with SHOT, xwd (x11-apps).
# Environment: CARD (a card made before; else one is made under BENCH_DIR), ROUNDS (2), NOTES,
#   WINDOW, WINDOW_SECONDS (180: the longest wait for the window's run), DISPLAY_NUM, PERF,
#   PERF_ARGS, SHOT
#   (an xwd picture of the screen at the end), BENCH_DIR (/var/tmp), APP_ONLY=1 (skip the
#   engine), SKIP_APP=1.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
engine=$build/tools/vessik-engine
tool=$build/tools/vessik-app-tool/vessik-app-tool
app=$build/vessik
need() { [ -x "$1" ] || { echo "big_card_speed: no $1" >&2; exit 2; }; }
[ -n "${APP_ONLY:-}" ] || need "$engine"
[ -n "${SKIP_APP:-}" ] || need "$tool"
[ -z "${WINDOW:-}" ] || need "$app"
base=$(mktemp -d "${BENCH_DIR:-/var/tmp}/vessik-big-card-XXXXXX")
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$base"
}
trap cleanup EXIT
card=${CARD:-}
if [ -z "$card" ]; then
  card=$base/card
  python3 "$here/bench/big_card.py" "$card"
fi
card=$(realpath "$card")
for d in T7 T9; do truncate -s 4G "$base/$d.img"; done

if [ -n "${WINDOW:-}" ]; then
  Xvfb ":${DISPLAY_NUM:-144}" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  DISPLAY=":${DISPLAY_NUM:-144}" openbox >/dev/null 2>&1 &
fi

# shellcheck disable=SC2016
unshare -m --propagation private bash -s "$here" "$base" "$card" "$engine" "$tool" "$app" <<'INNER'
set -euo pipefail
here=$1 base=$2 card=$3 engine=$4 tool=$5 app=$6
rounds=${ROUNDS:-2}
mount -t tmpfs bench /media
# fresh: both drives made anew and mounted at /media/T7 and /media/T9 with fixed UUIDs.
fresh() {
  for d in T7 T9; do
    mountpoint -q "/media/$d" && umount "/media/$d"
    local uuid=00000000-0000-4000-8000-0000000000$([ $d = T7 ] && echo 07 || echo 09)
    mkfs.ext4 -q -F -L "$d" -U "$uuid" "$base/$d.img"
    mkdir -p "/media/$d"
    mount -o loop "$base/$d.img" "/media/$d"
  done
  sync
  echo 3 >/proc/sys/vm/drop_caches
}
now() { date +%s.%N; }

engineRound() {
  fresh
  local start end
  start=$(now)
  /usr/bin/time -f '%M' -o "$base/time" "$engine" run --source "$card" --copy "T7=/media/T7" \
    --copy "T9=/media/T9" --journal "$base/journal" --tz UTC \
    --pattern '{yyyy}/{yyyy}-{mm}-{month}' | tail -n 1 | grep -q clearCard
  end=$(now)
  printf 'engine run: %.2f s, peak %d MiB\n' "$(echo "$end - $start" | bc)" \
    $(($(cat "$base/time") / 1024))
}

appRound() {
  fresh
  rm -rf "$base/store"
  /usr/bin/time -f '%M' -o "$base/time" "$tool" run --store "$base/store" --card "$card" \
    --card-name EOS_DIGITAL --drive "T7=/media/T7" --drive "T9=/media/T9" --copies 2 --go \
    --watch cardCheck ${NOTES:+--until notes} >"$base/app.jsonl"
  # Each stage's first time, the card check's, and the tool's end.
  awk -v kb="$(cat "$base/time")" '
    function val(key,   s) { s = $0; sub(".*\"" key "\":", "", s); sub("[,}].*", "", s); return s }
    /"stage":/ { s = val("stage"); gsub("\"", "", s); if (!(s in at)) at[s] = val("t") }
    /"watch":/ && /cardCheck/ && !/null/ && check == "" { check = val("t") }
    /"end":/ { end = val("t") }
    END {
      shown = at["recount"] + 1.1
      if (check > shown) shown = check
      printf "app run model: plan %.2f s, carry %.2f s, hand back %.2f s after the recount (%.2f s from copyDone), the tool'"'"'s end %.2f s after the stamp, peak %d MiB\n",
        at["carry"] - at["checkIn"], at["recount"] - at["carry"], at["done"] - shown,
        at["done"] - at["recount"], end - at["done"], kb / 1024
    }' "$base/app.jsonl"
}

windowRound() {
  fresh
  local data=$base/data home=$base/home
  rm -rf "$data" "$home" "$base/frames.log"
  mkdir -p "$data/Vessik" "$home" "$base/config"
  mkdir -p -m 700 "$base/runtime"
  echo '{"onboarded": true}' >"$data/Vessik/setup.json"
  # Copies on T7 and T9; a Canon the history knows, on autopilot: the card carries by itself.
  cat >"$data/Vessik/runs.json" <<JSON
{"copies": [
  {"label": "T7", "volumeUUID": "00000000-0000-4000-8000-000000000007", "volumeName": "T7", "path": "/media/T7"},
  {"label": "T9", "volumeUUID": "00000000-0000-4000-8000-000000000009", "volumeName": "T9", "path": "/media/T9"}],
 "cameras": [{"key": "canon:Canon EOS R6", "presetID": "canon", "name": "Canon", "prefix": "CAN_",
   "folderPattern": "{yyyy}/{yyyy}-{mm}-{month}", "mode": "autopilot", "runs": 3}]}
JSON
  local began
  began=$(now)
  XDG_DATA_HOME=$data XDG_CONFIG_HOME=$base/config XDG_RUNTIME_DIR=$base/runtime HOME=$home \
    DISPLAY=":${DISPLAY_NUM:-144}" QT_QPA_PLATFORM=xcb QT_LOGGING_RULES='qt.scenegraph.time.*=true' \
    QT_MESSAGE_PATTERN='%{time process} %{category} %{message}' \
    "$app" 2>"$base/frames.log" &
  local pid=$!
  sleep 6
  mkdir -p /media/root/EOS_DIGITAL
  mount --bind "$card" /media/root/EOS_DIGITAL
  local start="" end="" perfPid=""
  local deadline=$(($(date +%s) + ${WINDOW_SECONDS:-180}))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    if [ -z "$start" ] && [ -d /media/T7/2024 ]; then
      start=$(now)
      if [ -n "${PERF:-}" ]; then
        perf record ${PERF_ARGS:-} -o "$PERF" -t "$pid" >/dev/null 2>&1 &
        perfPid=$!
      fi
    fi
    # The run's record in the history: the stamp (the plan's own save leaves no job id).
    if [ -n "$start" ] && grep -q '"jobId"' "$data/Vessik/runs.json"; then
      end=$(now)
      break
    fi
    sleep 0.02
  done
  # The recording goes on through the hand back.
  sleep 3
  [ -n "$perfPid" ] && kill -TERM "$perfPid" && wait "$perfPid" || true
  # What the window showed at the end, to see why when the run did not end.
  [ -n "${SHOT:-}" ] && xwd -root -display ":${DISPLAY_NUM:-144}" -out "$SHOT"
  kill "$pid"
  wait "$pid" || true
  umount /media/root/EOS_DIGITAL
  if [ -z "$end" ]; then
    echo "window: the run did not end" >&2
    return
  fi
  # Frame times (the log's times count from the app's start): during the carry, and around the
  # hand back (from 2 s before the run was saved, through the recount, to 2.5 s after).
  local s e
  s=$(echo "$start - $began" | bc)
  e=$(echo "$end - $began" | bc)
  gaps() { # FROM TO: frames, the longest gap between two in ms, the gaps over 100 ms
    awk -v f="$1" -v t="$2" '/Frame rendered|Frame prepared/ && $1 >= f && $1 <= t { print $1 }' \
      "$base/frames.log" |
      awk -v f="$1" 'NR > 1 { gap = $1 - last; if (gap > worst) { worst = gap; at = last - f }
                              if (gap > 0.1) slow++ }
           { last = $1; n++ }
           END { printf "%d frames, longest gap %.0f ms (from %.1f s in), %d gaps over 100 ms",
                   n, worst * 1000, at, slow }'
  }
  printf 'window: carry %.2f s; during it %s; around the hand back %s\n' \
    "$(echo "$end - $start" | bc)" "$(gaps "$s" "$e")" \
    "$(gaps "$(echo "$e - 2" | bc)" "$(echo "$e + 2.5" | bc)")"
  # With PERF_ARGS='-e sched:sched_switch -e cpu-clock -F 999': how long the GUI thread went
  # without waiting for events (a longer run is input left unanswered that long). A run starts at
  # the thread's first sample or preemption after a wait: the time asleep between two waits is
  # not a run.
  if [ -n "${PERF:-}" ] && [[ "${PERF_ARGS:-}" == *sched_switch* ]]; then
    perf script -i "$PERF" 2>/dev/null | awk '
      { for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+[.][0-9]+:$/) { ts = $i + 0; break } }
      /sched_switch/ && /prev_state=S/ {
        if (from != "" && ts - from > worst) worst = ts - from
        if (cpu > most) most = cpu
        from = ""; cpu = 0; next }
      from == "" { from = ts }
      /cpu-clock/ { cpu++ }
      END { printf "window: the GUI thread ran at most %.0f ms between two waits for events (at most %d ms of CPU)\n", worst * 1000, most }'
  fi
}

for round in $(seq "$rounds"); do
  [ -z "${APP_ONLY:-}" ] && engineRound
  [ -z "${SKIP_APP:-}" ] && appRound
  [ -n "${WINDOW:-}" ] && windowRound
done
INNER
