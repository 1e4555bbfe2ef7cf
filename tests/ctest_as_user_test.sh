#!/usr/bin/env bash
# scripts/ctest-as-user on a project of its own: only the tests labelled `user` run, as a user
# without privileges when root starts it (as the one who starts it otherwise), with a home of
# that user's, and their results reach the closing summary as a suite of their own.
# Usage: ctest_as_user_test.sh SOURCE_DIR
set -uo pipefail
scripts=$1/scripts
work=$(mktemp -d)
# Its results go to a folder of its own, never to the summary of a scripts/test around it.
export ZUB_TEST_RESULTS=$work/results
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"  # the user reads the project through it
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir "$work/project" "$work/results"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(as_user NONE)
enable_testing()
add_test(NAME as_a_user COMMAND sh -c [=[
  echo "uid $(id -u) tmp ${TMPDIR:-/tmp}"
  test -O "$HOME" && touch "$HOME/written" && rm "$HOME/written"]=])
add_test(NAME another_label COMMAND false)
add_test(NAME no_label COMMAND false)
set_tests_properties(as_a_user PROPERTIES LABELS user)
set_tests_properties(another_label PROPERTIES LABELS users)
CMAKE
cmake -S "$work/project" -B "$work/build" >/dev/null || fail "the project did not configure"

status=0
"$scripts/ctest-as-user" mine "$work/build" >"$work/out" 2>&1 || status=$?
((status == 0)) || fail "exit status $status: $(cat "$work/out")"
[[ -f $work/results/mine.xml ]] || fail "no results for the summary"
if ((EUID == 0)); then expected=other; else expected=$EUID; fi
python3 - "$work/results/mine.xml" "$expected" <<'PY' || fail "the results: $(cat "$work/out")"
import sys
import xml.etree.ElementTree as ET
cases = list(ET.parse(sys.argv[1]).getroot().iter("testcase"))
names = [(case.get("name"), case.get("status")) for case in cases]
assert names == [("as_a_user", "run")], names
out = cases[0].findtext("system-out")
uid = int(out.split()[1])
assert uid != 0 if sys.argv[2] == "other" else uid == int(sys.argv[2]), out
assert out.split()[3] == "/tmp", out
PY
# A labelled test that fails fails the run.
printf 'add_test(NAME fails COMMAND false)\nset_tests_properties(fails PROPERTIES LABELS user)\n' \
  >>"$work/project/CMakeLists.txt"
cmake -S "$work/project" -B "$work/build" >/dev/null || fail "the project did not configure again"
status=0
"$scripts/ctest-as-user" mine "$work/build" >"$work/out" 2>&1 || status=$?
((status != 0)) || fail "a failed test passed the run: $(cat "$work/out")"

((failures == 0)) || exit 1
echo "ctest-as-user: the labelled test alone, as $expected"
