#!/usr/bin/env bash
# mz4ao.exe copied beside each DLL a user may put there: one it cannot use is named in one line
# with what to do, exit status 1 and no call, while check-library still runs; one whose names
# carry a 32-bit decoration it can call is called.
# Usage: library_problems_test.sh MZ4AO BITS WORK_DIR INCOMPLETE_DLL OTHER_BITNESS_DLL|-
#          [DECORATED_DLL MSVC_NAMES_DLL UNDERSCORED_DLL MISFIT_DLL] -- WINE_LAUNCHER...
set -uo pipefail
mz4ao=$1 bits=$2 work=$3 incomplete=$4 other=$5
shift 5
decorated=()
while [[ $# -gt 0 && "$1" != -- ]]; do
  decorated+=("$1")
  shift
done
shift  # the --
wine=("$@")
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
export ZUBSIM_RACK=$work/rack.toml

# beside NAME DLL|-: a folder holding mz4ao.exe and the DLL as ZUBSDK.dll (none with -).
beside() {
  folder=$work/$1
  mkdir -p "$folder"
  cp "$mz4ao" "$folder/mz4ao.exe"
  if [[ "$2" != - ]]; then cp "$2" "$folder/ZUBSDK.dll"; fi
}
run() {  # run ARGS...: mz4ao.exe in $folder; sets status, out and err without CRs
  status=0
  "${wine[@]}" "$folder/mz4ao.exe" "$@" >"$work/out" 2>"$work/err" || status=$?
  out=$(tr -d '\r' <"$work/out") err=$(tr -d '\r' <"$work/err")
}
# refused NAME DLL|- PROBLEM: every calling command gives the one line, exit 1; check-library runs.
refused() {
  beside "$1" "$2"
  for command in "read-ao" "write-ao --slot 1 --total-channels 8 --channel 2 --value 1"; do
    # shellcheck disable=SC2086  # the command's words
    run $command
    [[ $status -eq 1 && -z "$out" && "$err" == "mz4ao: cannot use the I/O library "*"ZUBSDK.dll: $3; 'mz4ao check-library' says which library this program needs" ]] ||
      fail "$1: $command gave status $status, out '$out', err '$err'"
  done
  run check-library
  [[ $status -eq 1 && ( -n "$out" || "$err" == *ZUBSDK.dll* ) ]] ||
    fail "$1: check-library gave status $status, out '$out', err '$err'"
  run --version
  [[ $status -eq 0 ]] || fail "$1: --version gave status $status"
}
refused none - "not found beside this program"
refused incomplete "$incomplete" "it lacks zub_WriteModuleSafeValueAO"
if [[ "$other" != - ]]; then refused other-bitness "$other" "it is no $bits-bit DLL, as this program is"; fi

if ((${#decorated[@]} == 4)); then
  # f@N (a .def-less GNU build), _f@N and _f: each is called, and the values come back.
  for dll in "${decorated[@]:0:3}"; do
    beside "$(basename "$(dirname "$dll")")" "$dll"
    run read-ao --slot 3 --total-channels 4 --channel 2
    [[ $status -eq 0 && "$out" == "slot 3 channel 2: Read AO: 42.0000" ]] ||
      fail "$dll: read-ao gave status $status, out '$out', err '$err'"
    run get-wdt-config --slot 3
    [[ $status -eq 0 && "$out" == "slot 3: Get WDT Config: 42" ]] ||
      fail "$dll: get-wdt-config gave status $status, out '$out', err '$err'"
  done
  refused misfit "${decorated[3]}" "its names say another argument size: zub_ReadAO@16 for zub_ReadAO (20 bytes expected)"
fi
echo "library_problems_test: every check passed"
