#!/usr/bin/env bash
# vessik-bench-uncache: bad use exits 2; every regular file under a folder leaves the page cache,
# links inside are not followed, and a path it cannot open is reported with exit 1 while the rest
# are still dropped. Skips (77) where the page cache cannot be seen or dropped (tmpfs, no fincore).
#   bench/uncache_test.sh UNCACHE
set -uo pipefail
uncache=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
pages() { fincore -n -o PAGES "$1" | tr -d ' '; }

"$uncache" >/dev/null 2>&1
[ $? = 2 ] || fail "no path should exit 2"
"$uncache" -x >/dev/null 2>&1
[ $? = 2 ] || fail "an option should exit 2"

command -v fincore >/dev/null || { echo "no fincore: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ "$(stat -f -c %T "$work")" != tmpfs ] || { echo "tmpfs keeps its pages: skipped"; exit 77; }
mkdir -p "$work/tree/DCIM/100CAM" "$work/tree/PRIVATE"
head -c 300000 /dev/urandom >"$work/tree/DCIM/100CAM/IMG_0001.JPG"
head -c 200000 /dev/urandom >"$work/tree/PRIVATE/C0001.MP4"
head -c 100000 /dev/urandom >"$work/tree/top.XML"
head -c 100000 /dev/urandom >"$work/outside"
ln -s "$work/outside" "$work/tree/link"
files=("$work/tree/DCIM/100CAM/IMG_0001.JPG" "$work/tree/PRIVATE/C0001.MP4" "$work/tree/top.XML")
sync -f "$work"
cat "${files[@]}" "$work/outside" >/dev/null
[ "$(pages "$work/outside")" -gt 0 ] || { echo "the page cache is not kept here: skipped"; exit 77; }

"$uncache" "$work/missing" "$work/tree" 2>"$work/errors"
[ $? = 1 ] || fail "a missing path should exit 1"
grep -q "$work/missing" "$work/errors" || fail "the missing path is not reported"
for f in "${files[@]}"; do
  [ "$(pages "$f")" = 0 ] || fail "$f is still cached"
done
[ "$(pages "$work/outside")" -gt 0 ] || fail "a link inside the folder was followed"
echo ok
