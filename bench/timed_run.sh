# shellcheck shell=bash
# Shared by archive_speed.sh and scale_speed.sh (sourced inside their private mount namespace):
# one run of TOOL from the card in FOLDER/card onto the copies FOLDER/c1 and FOLDER/c2, made ready
# by the caller, its journal in FOLDER/journal, the page cache dropped first, pinned to CORES (a
# taskset list).
# Prints the run's seconds, its peak memory in KiB and its CPU seconds (user + system).
timedRun() { # TOOL FOLDER CORES
  local w=$2 cores=$3
  sync
  echo 3 >/proc/sys/vm/drop_caches
  local start end kb user sys
  start=$(date +%s.%N)
  taskset -c "$cores" /usr/bin/time -f '%M %U %S' -o "$w/time" "$1" run --source "$w/card" \
    --copy "One=$w/c1" --copy "Two=$w/c2" --journal "$w/journal" --disk 1:bench-one \
    --disk 2:bench-two --tz UTC --pattern '{yyyy}/{yyyy}-{mm}' | tail -n 1 | grep -q '"clearCard"'
  end=$(date +%s.%N)
  read -r kb user sys <"$w/time"
  echo "$(echo "$end - $start" | bc) $kb $(echo "$user + $sys" | bc)"
}
