#!/usr/bin/env bash
# The closing lines of scripts/test: its steps, scripts/ctest-suite and scripts/test-summary on
# three small CTest projects, one with a test of every outcome, and a step that fails before
# any test. Each suite's counts must be CTest's own, and the totals their sums.
# Usage: test_summary_test.sh SOURCE_DIR
set -euo pipefail
scripts=$1/scripts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export ZUB_TEST_RESULTS=$work/results
mkdir "$ZUB_TEST_RESULTS"

# project NAME TESTS: a CTest project whose tests are given as CMake commands.
project() {
  mkdir -p "$work/$1"
  printf 'cmake_minimum_required(VERSION 3.20)\nproject(%s NONE)\nenable_testing()\n%s\n' \
    "$1" "$2" >"$work/$1/CMakeLists.txt"
  cmake -S "$work/$1" -B "$work/$1/build" >/dev/null
}
project mixed '
add_test(NAME passes COMMAND true)
add_test(NAME passes_too COMMAND true)
add_test(NAME fails COMMAND false)
add_test(NAME cannot_start COMMAND /nonexistent/program)
add_test(NAME skips COMMAND sh -c "exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME skips_by_output COMMAND echo "nothing to do here")
set_tests_properties(skips_by_output PROPERTIES SKIP_REGULAR_EXPRESSION "nothing to do")
add_test(NAME off COMMAND true)
set_tests_properties(off PROPERTIES DISABLED TRUE)
add_test(NAME fixture_fails COMMAND false)
set_tests_properties(fixture_fails PROPERTIES FIXTURES_SETUP rack)
add_test(NAME needs_fixture COMMAND true)
set_tests_properties(needs_fixture PROPERTIES FIXTURES_REQUIRED rack)'
# shellcheck disable=SC2016  # CMake's ${i}, not the shell's
project clean 'foreach(i RANGE 1 5)
  add_test(NAME passes_${i} COMMAND true)
endforeach()'
project other 'add_test(NAME passes COMMAND true)
add_test(NAME fails COMMAND false)'

# As scripts/test runs its steps; the second runs two suites, as the Windows step may.
"$scripts/test-step" "first" "$scripts/ctest-suite" mixed "$work/mixed/build" >"$work/mixed.out" 2>&1
# shellcheck disable=SC2016  # expanded by the inner bash
"$scripts/test-step" "second" bash -c '"$1" clean "$2" && "$1" other "$3"' _ \
  "$scripts/ctest-suite" "$work/clean/build" "$work/other/build" >"$work/two.out" 2>&1
"$scripts/test-step" "a build that fails" false
"$scripts/test-step" "a build that works" true

status=0
"$scripts/test-summary" "$ZUB_TEST_RESULTS" >"$work/summary" || status=$?
((status == 1)) || fail "the summary exited with $status, though tests failed"
expected='mixed: 2 passed, 4 failed, 3 skipped
clean: 5 passed, 0 failed
other: 1 passed, 1 failed
a build that fails: failed outside its tests (exit status 1)
8 passed, 6 failed, 3 skipped'
[[ "$(cat "$work/summary")" == "$expected" ]] ||
  fail "the summary reads:"$'\n'"$(cat "$work/summary")"$'\n'"expected:"$'\n'"$expected"

# Each suite's failures as CTest itself counts them, and the totals as the sums of the lines.
for suite in mixed:mixed.out other:two.out; do
  name=${suite%%:*}
  own=$(grep -o '[0-9]* tests failed out of' "$work/${suite#*:}" | tail -n 1 | cut -d' ' -f1)
  grep -q "^$name: [0-9]* passed, $own failed" "$work/summary" ||
    fail "$name: CTest counted $own failed, the summary says $(grep "^$name:" "$work/summary")"
done
read -r passed failed skipped < <(awk -F'[:,] *' '
  /^[a-z ]+: [0-9]+ passed/ { split($2, p, " "); split($3, f, " "); split($4, s, " ")
                              P += p[1]; F += f[1]; S += s[1] }
  /failed outside its tests/ { F += 1 }
  END { print P, F, S }' "$work/summary")
[[ "$(tail -n 1 "$work/summary")" == "$passed passed, $failed failed, $skipped skipped" ]] ||
  fail "the totals are not the sums of the lines ($passed, $failed, $skipped)"

# All green: the same line without skips, and exit 0.
rm -r "$ZUB_TEST_RESULTS" && mkdir "$ZUB_TEST_RESULTS"
"$scripts/test-step" "clean" "$scripts/ctest-suite" clean "$work/clean/build" >/dev/null 2>&1
got=$("$scripts/test-summary" "$ZUB_TEST_RESULTS") || fail "a green run's summary exited with $?"
[[ "$got" == $'clean: 5 passed, 0 failed\n5 passed, 0 failed' ]] || fail "a green run reads: $got"
echo "test_summary_test: every suite counted, and the totals add up"
