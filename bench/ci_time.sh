#!/usr/bin/env bash
# Times the test command as CI meets it on a small machine: a fresh clone in a temporary folder,
# two cores (taskset -c 0,1), no compiler cache. Prints each stage's wall time, the whole
# command's wall and CPU time, the machine's load before and after, and the 20 slowest build
# steps and tests of each build.
#   bench/ci_time.sh [--cores LIST] [--warm] [--keep] [--skip-sanitize] [REPO]
# --warm keeps the compiler cache (the figure for a second run on the same machine); --keep
# leaves the clone behind; REPO defaults to this checkout (its committed HEAD is what is timed).
set -euo pipefail

cores=0,1
warm=0
keep=0
repo=$(cd "$(dirname "$0")/.." && pwd)
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift ;;
    --warm) warm=1 ;;
    --keep) keep=1 ;;
    --skip-sanitize) export VESSIK_SKIP_SANITIZE=1 ;;
    *) repo=$1 ;;
  esac
  shift
done

dir=$(mktemp -d /tmp/vessik-ci-time.XXXXXX)
[ "$keep" = 1 ] || trap 'rm -rf "$dir"' EXIT
git clone -q "$repo" "$dir/vessik"
cd "$dir/vessik"
echo "commit $(git rev-parse --short HEAD), cores $cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load before: $(uptime)"
[ "$warm" = 1 ] || export CCACHE_DISABLE=1
export VESSIK_STAGE_TIMES=1

status=0
/usr/bin/time -f 'whole: %e s wall, %U s user, %S s system' -o "$dir/time" \
  taskset -c "$cores" scripts/test >"$dir/log" 2>&1 || status=$?
echo "load after: $(uptime)"
grep -E '^stage |^sanitizer build beside' "$dir/log" || true
cat "$dir/time"
grep -E 'tests passed|tests failed' "$dir/log" || true
[ "$status" = 0 ] || { echo "scripts/test failed ($status); log: $dir/log"; tail -40 "$dir/log"; }

# Per-step times from ninja's log (job wall time on the loaded cores), the 20 slowest and by kind.
# A step with several outputs (moc's runs, qmlcachegen, CMake's byproducts named both relative and
# absolute) has one line per output, all with its command's hash and times: it counts once, named
# by its moc stamp or else by a relative output.
steps() {
  awk -F'\t' '!/^#/ { s[$4] = $1; e[$4] = $2; h[$4] = $5 }
    END {
      for (o in s) {
        k = h[o] " " s[o] " " e[o]
        if (!(k in name) || name[k] ~ /^\// || o ~ /_autogen\/timestamp$/) name[k] = o
        t[k] = (e[o] - s[o]) / 1000
      }
      for (k in t) printf "%8.1f  %s\n", t[k], name[k]
    }' "$1/.ninja_log"
}
kinds() {
  steps "$1" | awk '{
    o = $2; k = "other"
    if (o ~ /_autogen\/timestamp$/) k = "moc runs"
    else if (o ~ /qmlcache/) k = "qml cache"
    else if (o ~ /mocs_compilation/) k = "moc units"
    else if (o ~ /qmltyperegistrations|_qmlcache_loader|qrc_|\.rcc\/|plugin_init|_init\.cpp/) k = "qml/rcc glue"
    else if (o ~ /cmake_pch/) k = "precompiled headers"
    else if (o ~ /^tests\/Vessik.*\.o$/) k = "app test objects"
    else if (o ~ /^tests\/.*\.o$/) k = "engine test objects"
    else if (o ~ /^bench\/.*\.o$/) k = "benchmark objects"
    else if (o ~ /^Vessik.*\.o$/) k = "app objects"
    else if (o ~ /^(engine|assistant).*\.o$/) k = "engine objects"
    else if (o ~ /^tools.*\.o$/) k = "tool objects"
    else if (o ~ /\.o$/) k = "other objects"
    else if (o ~ /\.(a|so)$/) k = "libraries"
    else if (o ~ /(^|\/)[^.\/]+$/) k = "links and stamps"
    s[k] += $1; n[k]++
  } END { for (k in s) printf "%8.1f min %6d  %s\n", s[k] / 60, n[k], k }' | sort -rn
}
# head closes its pipe early: no pipefail for the summaries, or sort's SIGPIPE ends the script.
set +o pipefail
for b in build build-asan; do
  [ -f "$b/.ninja_log" ] || continue
  total=$(steps "$b" | awk '{ s += $1 } END { printf "%.1f", s / 60 }')
  echo "== $b: $(steps "$b" | wc -l) steps, $total min of job time; by kind"
  kinds "$b"
  echo "== $b: 20 slowest steps (s)"
  steps "$b" | sort -rn | head -20
  if [ -f "$b/Testing/Temporary/CTestCostData.txt" ]; then
    echo "== $b: 20 slowest tests (s)"
    awk 'NF == 3 { printf "%8.1f  %s\n", $3, $1 }' "$b/Testing/Temporary/CTestCostData.txt" |
      sort -rn | head -20
  fi
done
exit "$status"
