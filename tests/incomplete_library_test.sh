#!/usr/bin/env bash
# A libzubsdk that lacks one of the fourteen functions is refused before the form
# appears: a non-zero exit, with the loader's message naming the missing function.
# Usage: incomplete_library_test.sh PROGRAM INCOMPLETE_LIBRARY_DIR COMPLETE_LIBRARY_DIR
set -uo pipefail

program=$1
incomplete=$2
complete=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- the program's standard error:" >&2
  cat "$work/stderr" >&2
  exit 1
}

# Headless, the form comes up without a display and stays until it is ended: a
# program still running when the time is up has shown its form.
start() {
  HOME="$work" QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH="$1" \
    timeout "$2" "$program" >"$work/stdout" 2>"$work/stderr"
}

# The same stand-in with every function: the form comes up and stays.
start "$complete" 3
rc=$?
((rc == 124)) || fail "with the complete stand-in the program ended by itself (exit $rc)"

start "$incomplete" 30
rc=$?
((rc != 124)) || fail "the program started on a library that lacks zub_WriteModuleSafeValueAO"
((rc != 0)) || fail "the program was refused with exit 0"
grep -q 'undefined symbol: zub_WriteModuleSafeValueAO' "$work/stderr" ||
  fail "the loader's message does not name the missing function"
[[ ! -s "$work/stdout" ]] || fail "the program printed before it was refused"
echo "incomplete_library_refused_at_start: refused with exit $rc"
