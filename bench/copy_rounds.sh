# shellcheck shell=bash
# Shared by the copy benchmarks (sourced, not run): a card of camera-like folders, and rounds that
# alternate the floor (one cp, one sync -f, the cache of its own copy dropped, every file read back
# with cat) with the job under test, reporting the medians of each and of the rounds' ratios.
# The sourcing script sets work, files, size, bytes and build (the build folder, for the helper
# that drops a copy's cache), and defines:
#   resetJob    empties the job's target before a round
#   runJob      runs the job, its events to "$work/events.jsonl"
#   jobCopiedAll SUMMARY   true when the last event says every file was copied

# The whole machine's writeback and cache, dropped before each timed step (never inside one) so
# every step starts cold. Without root the cache stays, and that is said once. Then the programs
# both sides run are loaded again (not their data): a timed step measures the copying, not the
# loading of the tool's shared libraries from the disk (0.4 s cold for vessik-engine here, which
# the desktop application pays once when it starts).
cacheWarned=0
dropCache() {
  sync
  if ! { [ -w /proc/sys/vm/drop_caches ] && { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; } &&
    [ "$cacheWarned" = 0 ]; then
    cacheWarned=1
    echo "warning: cannot drop the page cache (not root?): reads may come from memory" >&2
  fi
  "${tool:?set tool before sourcing}" --help >/dev/null 2>&1 || true
  for program in cp cat find xargs sync sha256sum tar; do "$program" --version >/dev/null; done
  "$uncache" --help >/dev/null 2>&1 || true
  warmMemory
}
# On a virtual machine whose balloon reports free pages, memory let go (the cache just dropped) is
# the host's again within seconds, and the first step to need it waits while the host faults it
# back in: a 2.2 GB card onto two ext4 images took 14 s in the first step of a sitting against 6-7
# s with that memory touched first. With WARM=1, the memory a step will fill is touched just
# before it, untimed (the card's bytes four times over, for both copies' cache and their images'
# beside it, and a GiB; never more than what the machine has free but 2 GiB; WARM_MIB sets it):
# about 4 s a GiB on such a machine. Not by default: warmed, the run onto tmpfs copies took more
# time than as it comes, and the figures before it were measured without.
warm=$build/bench/vessik-bench-warm-memory
warmMib() {
  if [ -n "${WARM_MIB:-}" ]; then
    echo "$WARM_MIB"
  elif [ "${WARM:-0}" = 1 ]; then
    awk -v want=$((${bytes:-0} * 4 / 1048576 + 1024)) \
      '/^MemAvailable:/ { m = int($2 / 1024) - 2048; if (want < m) m = want; print (m > 0 ? m : 0) }' \
      /proc/meminfo
  else
    echo 0
  fi
}
warmMemory() {
  local mib
  mib=$(warmMib)
  [ "$mib" -gt 0 ] || return 0
  [ -x "$warm" ] || { echo "no $warm: build vessik-bench-warm-memory first" >&2; exit 1; }
  "$warm" "$mib"
}
# Drops the page cache of the files under the given paths, no sync (the floor syncs first).
uncache=${build:?set build before sourcing}/bench/vessik-bench-uncache
[ -x "$uncache" ] || { echo "no $uncache: build vessik-bench-uncache first" >&2; exit 1; }
now() { date +%s.%N; }
seconds() { echo "$2 - $1" | bc -l; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# makeCard DIR: $files files of $size random bytes; cameras keep a few hundred files per folder.
makeCard() {
  echo "making $files files of $size bytes ($((bytes / 1024 / 1024)) MiB) in $1"
  head -c "$bytes" /dev/urandom >"$work/blob"
  (cd "$1" && split -b "$size" -d -a 4 ../blob part-)
  rm "$work/blob"
  (cd "$1" && for f in part-*; do
    n=${f#part-}
    d=$((10#$n / 200))
    mkdir -p "DCIM/$((100 + d))CAMERA"
    mv "$f" "DCIM/$((100 + d))CAMERA/IMG_$n.JPG"
  done)
}

# compareRounds NAME FROM ROUNDS: the floor copies FROM (a folder whose content is the job's).
compareRounds() {
  local name=$1 from=$2 rounds=$3 round t0 t1 t2 t3 t4 floor job summary
  : >"$work/floor.txt"
  : >"$work/job.txt"
  : >"$work/ratio.txt"
  for round in $(seq "$rounds"); do
    rm -rf "$work/floor"
    mkdir -p "$work/floor"
    dropCache
    t0=$(now)
    cp -r "$from" "$work/floor/"
    # Only the floor's own file system and files, as the job syncs and drops only its own.
    sync -f "$work/floor"
    "$uncache" "$work/floor"
    t1=$(now)
    (cd "$work/floor" && find . -type f -print0 | xargs -0 -r cat >/dev/null)
    t2=$(now)
    rm -rf "$work/floor"

    resetJob
    dropCache
    t3=$(now)
    runJob
    t4=$(now)
    summary=$(tail -n 1 "$work/events.jsonl")
    jobCopiedAll "$summary" || { echo "the $name did not copy every file: $summary" >&2; exit 1; }

    floor=$(seconds "$t0" "$t2")
    job=$(seconds "$t3" "$t4")
    printf 'round %d: floor %.2f s (write and sync %.2f, read-back %.2f), %s %.2f s, %.2f times\n' \
      "$round" "$floor" "$(seconds "$t0" "$t1")" "$(seconds "$t1" "$t2")" "$name" "$job" \
      "$(echo "$job / $floor" | bc -l)"
    echo "$floor" >>"$work/floor.txt"
    echo "$job" >>"$work/job.txt"
    echo "$job / $floor" | bc -l >>"$work/ratio.txt"
  done

  local mb
  mb=$(echo "$bytes / 1000000" | bc -l)
  floor=$(median <"$work/floor.txt")
  job=$(median <"$work/job.txt")
  echo "medians of $rounds rounds:"
  printf 'floor (cp, sync -f, its cache dropped, cat back): %.2f s (%.0f MB/s)\n' "$floor" \
    "$(echo "$mb / $floor" | bc -l)"
  printf '%s: %.2f s (%.0f MB/s), %.2f times the floor (median of the rounds'"'"' ratios)\n' \
    "$name" "$job" "$(echo "$mb / $job" | bc -l)" "$(median <"$work/ratio.txt")"
}

# makeDrive DIR PREFIX FILES SIZE: FILES files of SIZE random bytes named PREFIX<n>.JPG, 200 to a
# camera folder, each folder filled by one split (a file per process would take minutes at 100,000).
makeDrive() {
  local dir=$1 prefix=$2 left=$3 size=$4 folder=0 count sub
  while [ "$left" -gt 0 ]; do
    count=$((left < 200 ? left : 200))
    sub="$dir/DCIM/$((100 + folder))CAMERA"
    mkdir -p "$sub"
    head -c $((count * size)) /dev/urandom |
      split -b "$size" -d -a 3 --additional-suffix=.JPG - "$sub/${prefix}$((folder % 10))"
    left=$((left - count))
    folder=$((folder + 1))
  done
}

# timedPeak OUT COMMAND...: runs the command, its output to OUT, and prints "SECONDS PEAK_KIB
# CPU_SECONDS" (user and system: on a shared machine they drift less than the wall time).
timedPeak() {
  local out=$1
  shift
  /usr/bin/time -f '%e %M %U %S' -o "$work/time.txt" "$@" >"$out"
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/time.txt"
}

# keepFigures NAME VALUE...: appends each VALUE to "$work/NAME.txt", for median later;
# clearFigures NAME... empties those files.
keepFigures() {
  while [ "$#" -ge 2 ]; do
    echo "$2" >>"$work/$1.txt"
    shift 2
  done
}
clearFigures() {
  for name in "$@"; do : >"$work/$name.txt"; done
}
