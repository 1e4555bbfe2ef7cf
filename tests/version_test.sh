#!/usr/bin/env bash
# --version of the form, mz4ao and zubsim: the version, and the I/O library each loaded with
# whether it is the simulated rack, on the simulation and with the stand-in put first on the
# search path; the form's without a display.
# Usage: version_test.sh FORM MZ4AO ZUBSIM SIMULATED_LIBRARY SWAP_DIR
set -euo pipefail
form=$1 mz4ao=$2 zubsim=$3 simulated=$4 swap=$5
fail() { echo "FAIL: $*" >&2; exit 1; }
failures=0
for program in "$form" "$mz4ao" "$zubsim"; do
  name=$(basename "$program")
  for case in "simulation||$(realpath "$simulated") (the simulated rack)" \
              "stand-in|$swap|$swap/libzubsdk.so.1 (not the simulated rack)"; do
    IFS='|' read -r label path expected <<<"$case"
    status=0
    got=$(env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH="$path" "$program" --version 2>&1) ||
      status=$?
    if [[ $status -ne 0 || "$got" != "$name 1.0.0.1"$'\n'"I/O library: $expected" ]]; then
      echo "FAIL: $name --version on the $label: status $status, '$got'" >&2
      failures=$((failures + 1))
    fi
  done
done
((failures == 0)) || exit 1
echo "version_test: every program names its library"
