#!/usr/bin/env bash
# shellcheck disable=SC2016  # the cases hold Markdown code spans in single quotes
# The docs check on small trees: each case adds one line to an otherwise clean tree and expects
# the check to pass, or to fail naming the fault.
set -uo pipefail
check=${1:?usage: check_docs_test.sh path/to/check-docs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A clean tree: a README linking a doc, a section of it and a picture, naming a script.
clean_tree() {
  local tree=$1
  mkdir -p "$tree/docs/images" "$tree/scripts"
  printf '#!/bin/sh\n' >"$tree/scripts/run"
  chmod +x "$tree/scripts/run"
  printf 'PNG' >"$tree/docs/images/desk.png"
  cat >"$tree/README.md" <<'TEXT'
# Tool

![The desk](docs/images/desk.png)

Start it with `scripts/run`; the reference is in [docs/app.md](docs/app.md#the-run-window).
TEXT
  cat >"$tree/docs/app.md" <<'TEXT'
# The app

## The run window

Back to the [README](../README.md) and [its top](#the-app).
TEXT
}

# Each case gets a copy of one clean tree: a process costs more here than the copy.
clean_tree "$work/clean"
failures=0
cases=0
# expect <pass|fail> <file> <line to add> [text the report must hold]
expect() {
  local outcome=$1 file=$2 text=$3 report=${4:-}
  local tree out status
  cases=$((cases + 1))
  tree=$work/tree.$cases
  cp -R "$work/clean" "$tree"
  printf '%s\n' "$text" >>"$tree/$file"
  out=$("$check" "$tree" 2>&1)
  status=$?
  if [ "$outcome" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL: $file with '$text' should pass, got: $out"
    failures=$((failures + 1))
  elif [ "$outcome" = fail ] && { [ $status -eq 0 ] || [[ $out != *"$report"* ]]; }; then
    echo "FAIL: $file with '$text' should fail naming '$report', got (status $status): $out"
    failures=$((failures + 1))
  fi
}

expect pass README.md 'See [the web](https://example.org/a) and [mail](mailto:a@b.c).'
expect pass README.md 'The folder [docs](docs/) and [a doc](./docs/app.md "The app").'
expect fail README.md 'See [tools](docs/tools.md).' 'README.md:6: docs/tools.md does not exist'
expect fail README.md '![Hand back](docs/images/hand-back.png)' \
  'docs/images/hand-back.png does not exist'
expect fail docs/app.md 'See [the engine](engine.md).' 'docs/app.md:6: engine.md does not exist'
expect fail docs/app.md 'Up: [readme](README.md).' 'README.md does not exist'
expect fail README.md 'See [the carry](docs/app.md#the-carry).' \
  'docs/app.md#the-carry names no heading of app.md'
expect fail docs/app.md 'Below: [it](#nowhere).' '#nowhere names no heading of app.md'
expect pass docs/app.md 'Below: [it](#the-run-window).'
expect fail README.md '[ref]: docs/missing.md' 'docs/missing.md does not exist'
expect pass README.md $'```\n[not a link](nowhere.md)\n```'
expect pass README.md 'Code: `[not a link](nowhere.md)`.'
expect fail README.md 'Then run `scripts/test`.' 'README.md:6: scripts/test does not exist'
expect pass README.md 'Files in `build/scripts/test` are not the README'"'"'s commands.'
expect fail README.md '    bench/speed.sh BUILD' 'bench/speed.sh does not exist'

# A script that is there but cannot run.
tree=$work/tree.plain
cp -R "$work/clean" "$tree"
printf '#!/bin/sh\n' >"$tree/scripts/test"
echo 'Then `scripts/test`.' >>"$tree/README.md"
if out=$("$check" "$tree" 2>&1) || [[ $out != *'scripts/test is not executable'* ]]; then
  echo "FAIL: a script without its execute bit should fail, got: $out"
  failures=$((failures + 1))
fi

if [ $failures -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case held"
