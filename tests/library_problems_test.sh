#!/usr/bin/env bash
# mz4ao beside a library it cannot use: every command that calls the library says which file and
# what to do, in one line, with exit status 1, and makes no call; what needs no library (help,
# version, a dry run, check-library) still runs. The working folder is never searched.
# Usage: library_problems_test.sh MZ4AO INCOMPLETE_LIBRARY_DIR
set -uo pipefail
mz4ao=$(realpath "$1") incomplete=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch ZUBSIM_RACK=$scratch/rack.toml
fail() { echo "FAIL: $*" >&2; exit 1; }
run() {  # run ARGS...: sets status, out and err
  status=0
  "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  out=$(cat "$scratch/out") err=$(cat "$scratch/err")
}

# Alone in a folder, its run path finds no library; one in the working folder is not taken.
mkdir -p "$scratch/alone/bin" "$scratch/work"
cp "$mz4ao" "$scratch/alone/bin/mz4ao"
cp "$incomplete/libzubsdk.so.1" "$scratch/work/"
alone=$scratch/alone/bin/mz4ao
cd "$scratch/work" || fail "no working folder"
write="write-ao --slot 1 --total-channels 8 --channel 2 --value 1"

# Each case: library dir for LD_LIBRARY_PATH ("" for none) | what the one line must hold.
cases=(
  "|cannot use the I/O library libzubsdk.so.1: cannot open shared object file"
  "$incomplete|cannot use the I/O library $incomplete/libzubsdk.so.1: it lacks zub_WriteModuleSafeValueAO"
)
for case in "${cases[@]}"; do
  path=${case%%|*} line=${case#*|}
  for command in "read-ao" "$write" "get-wdt-config --slot 2"; do
    # shellcheck disable=SC2086  # the command's words
    run env LD_LIBRARY_PATH="$path" "$alone" $command
    [[ $status -eq 1 && -z "$out" && "$err" == "mz4ao: $line"*"; 'mz4ao check-library' says which library this program needs" ]] ||
      fail "$command with '${path:-no library}': status $status, out '$out', err '$err'"
    [[ $(wc -l <"$scratch/err") -eq 1 ]] || fail "$command: more than one line: $err"
  done
  # No library is needed to help, to say the version, or to say what a dry run would call.
  run env LD_LIBRARY_PATH="$path" "$alone" --help
  [[ $status -eq 0 && "$out" == Usage:* ]] || fail "--help with '${path:-no library}': status $status"
  # shellcheck disable=SC2086  # the command's words
  run env LD_LIBRARY_PATH="$path" "$alone" $write --dry-run
  [[ $status -eq 0 && "$out" == *zub_WriteAO* ]] || fail "a dry run with '${path:-no library}': status $status, $out"
  run env LD_LIBRARY_PATH="$path" "$alone" --version
  [[ $status -eq 0 && "$out" == *"I/O library: "* ]] || fail "--version with '${path:-no library}': status $status"
done

# check-library runs in both cases: it names what the library lacks, or why none was found.
run env LD_LIBRARY_PATH="$incomplete" "$alone" check-library
[[ $status -eq 1 && "$out" == *"lacks 1 of 14: zub_WriteModuleSafeValueAO"* ]] ||
  fail "check-library on the incomplete library: status $status, out '$out', err '$err'"
run "$alone" check-library
[[ $status -eq 1 && "$err" == "mz4ao: cannot tell which library this program would load: "*"libzubsdk.so.1"* ]] ||
  fail "check-library with no library: status $status, err '$err'"
# Behind a pipe the status is the program's own, not a loader's death.
if env LD_LIBRARY_PATH="$incomplete" "$alone" read-ao 2>/dev/null | cat; then
  fail "the pipe's status hid the failure"
fi
echo "library_problems_test: every check passed"
