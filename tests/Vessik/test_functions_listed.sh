#!/bin/sh
# test_functions_listed.sh <program> <file> <function>...: whether the functions named are the test
# functions of the file's class in a batch program (vessik_qt_test_functions), as Qt Test's
# -functions lists them. Prints both lists when they differ and exits 1.
program=$1
file=$2
shift 2
listing=$("$program" "$file" -functions) || {
  echo "$program $file -functions failed"
  exit 1
}
found=$(printf '%s\n' "$listing" | sed 's/()$//' | sort)
listed=$(printf '%s\n' "$@" | sort)
[ "$found" = "$listed" ] && exit 0
printf 'the class has:\n%s\nthe list names:\n%s\n' "$found" "$listed"
exit 1
