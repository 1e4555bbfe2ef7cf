#!/usr/bin/env bash
# mz4ao check-library on real library files, as a user runs it.
# Usage: check_library_cli_test.sh MZ4AO BUILD INCOMPLETE FOREIGN FOREIGN_SAYS OTHER OTHER_BUILD
#          DECORATED [EMULATOR...]
#   BUILD        what this mz4ao calls its build (win64, win32, Linux x86-64)
#   INCOMPLETE   a library lacking zub_WriteModuleSafeValueAO
#   FOREIGN      a library of another format, and what the report says of it, or - for none
#   OTHER        the library of the other Windows bitness and its package, or - for none
#   DECORATED    a DLL exporting __stdcall-decorated names, or - for none
# Under an emulator (Wine) the paths are given as the program sees them, through drive Z:.
set -uo pipefail
mz4ao=$1 build=$2 incomplete=$3 foreign=$4 foreign_says=$5 other=$6 other_build=$7 decorated=$8
shift 8
emulator=("$@")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

as_seen() {
  if ((${#emulator[@]})); then echo "Z:${1//\//\\}"; else echo "$1"; fi
}

# check EXPECTED_STATUS TEXT... -- ARGUMENT...: the status and every TEXT in the output.
check() {
  local expected=$1 texts=() output status
  shift
  while [[ $1 != -- ]]; do texts+=("$1"); shift; done
  shift
  output=$(timeout 60 "${emulator[@]}" "$mz4ao" check-library "$@" 2>&1 | tr -d '\r')
  status=${PIPESTATUS[0]}
  [[ $status == "$expected" ]] || fail "check-library $*: status $status, not $expected: $output"
  for text in "${texts[@]}"; do
    [[ $output == *"$text"* ]] || fail "check-library $*: no '$text' in: $output"
  done
}

# Without a path, the library the program has loaded: its own package's.
check 0 "functions: all 14" "this mz4ao ($build): fits" --
check 1 "lacks 1 of 14: zub_WriteModuleSafeValueAO" "this mz4ao ($build): does not fit" \
  -- "$(as_seen "$incomplete")"
if [[ $foreign != - ]]; then
  check 1 "$foreign_says" "does not fit" -- "$(as_seen "$foreign")"
fi
if [[ $other != - ]]; then
  check 1 "functions: all 14" "fits: the $other_build package" \
    "this mz4ao ($build): does not fit; take the $other_build package" -- "$(as_seen "$other")"
fi
if [[ $decorated != - ]]; then
  check 1 "names: with the __stdcall decoration (uart_Open@4)" \
    "its names carry the __stdcall decoration" -- "$(as_seen "$decorated")"
fi
check 1 "$(as_seen "$incomplete.absent"): not found" -- "$(as_seen "$incomplete.absent")"
check 1 ": is a folder" -- "$(as_seen "$(dirname "$incomplete")")"
if ((${#emulator[@]} == 0)); then  # what Wine makes of a FIFO is Wine's
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  check 1 "$fifo: is not a regular file" -- "$fifo"
  rm -f "$fifo"
fi
check 2 "mz4ao: check-library: the PATH is empty" "Usage: mz4ao check-library [PATH]" -- ""
check 2 "Usage: mz4ao check-library [PATH]" -- one two
check 2 "Usage: mz4ao check-library [PATH]" -- --slot

((failures == 0)) && echo "check-library: every check passed"
exit $((failures > 0))
