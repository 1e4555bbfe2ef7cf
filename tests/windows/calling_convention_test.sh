#!/usr/bin/env bash
# mz4ao.exe against the simulated ZUBSDK.dll built __stdcall and built __cdecl, each copied
# beside it: check-library says each fits, and every kind of call (the port, the module query,
# writes and reads of each value, the watchdog's set, read and actions) comes back right, so
# the stack is where the program left it after each. A cdecl DLL called "fits" and then taking
# the program down is the fault this catches.
# Usage: calling_convention_test.sh MZ4AO STDCALL_DLL CDECL_DLL WORK_DIR WINE_LAUNCHER...
set -euo pipefail
mz4ao=$1 work=$4
declare -A dll=([stdcall]=$2 [cdecl]=$3)
shift 4
wine=("$@")
fail() { echo "FAIL: $*" >&2; exit 1; }

for convention in stdcall cdecl; do
  folder=$work/$convention
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$mz4ao" "$folder/"
  cp "${dll[$convention]}" "$folder/ZUBSDK.dll"
  program=$folder/$(basename "$mz4ao")
  export ZUBSIM_RACK=$folder/rack.toml  # a rack of this run's own
  # say EXPECTED ARGS...: mz4ao ARGS succeeds and its standard output, CR dropped, is EXPECTED.
  say() {
    local expected=$1 got status=0
    shift
    got=$("${wine[@]}" "$program" "$@" 2>"$folder/err" | tr -d '\r') || status=$?
    [[ $status -eq 0 && "$got" == "$expected" ]] ||
      fail "$convention: mz4ao $* gave status $status, '$got' and '$(cat "$folder/err")';" \
        "expected '$expected'"
  }

  report=$("${wine[@]}" "$program" check-library "$folder/ZUBSDK.dll" | tr -d '\r') ||
    fail "$convention: check-library says it does not fit: $report"
  [[ "$report" == *"fits: the win32 package"* ]] || fail "$convention: check-library said $report"
  [[ "$("${wine[@]}" "$program" --version)" == *"(the simulated rack)"* ]] ||
    fail "$convention: mz4ao does not run on the DLL beside it"

  at=(--slot 3 --total-channels 4 --channel 2)
  say "" write-ao "${at[@]}" --value 2.5
  say "slot 3 channel 2: Read AO: 2.5000" read-ao "${at[@]}"
  say "" write-poweron "${at[@]}" --value -7.25
  say "slot 3 channel 2: Read PowerOn ValueAO: -7.2500" read-poweron "${at[@]}"
  say "" write-safe "${at[@]}" --value 1.75
  say "slot 3 channel 2: Read Safe ValueAO: 1.7500" read-safe "${at[@]}"
  # A watchdog of minutes, however slowly Wine starts each run, turned off again.
  say "" config-wdt --slot 3 --timeout 2500
  say "slot 3: Get WDT Config: 2500" get-wdt-config --slot 3
  say "" refresh-wdt --slot 3
  say "" reset-wdt --slot 3
  say "" config-wdt --slot 3 --timeout 0
  # Many calls in one process: a stack pointer a few bytes off after each would not last.
  say "$(printf '0.0\n%.0s' {1..64})" -q read-ao --slot 1 --total-channels 8 \
    --channel 0-7,0-7,0-7,0-7,0-7,0-7,0-7,0-7
done
