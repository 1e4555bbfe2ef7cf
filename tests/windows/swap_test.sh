#!/bin/sh
# swap_test.sh PROBE STAND_IN WORK_DIR EMULATOR...
# The probe, built against the simulated ZUBSDK.dll, reads the simulated rack where it was built;
# copied unchanged into a folder with the stand-in ZUBSDK.dll beside it, it reads the stand-in.
set -eu
probe=$1 stand_in=$2 work=$3
shift 3
read_with() { "$@" | tr -d '\r'; }

# A rack of the test's own, so the simulated read is the factory's 0.
rack=$(mktemp -d)
trap 'rm -rf "$rack"' EXIT
export ZUBSIM_RACK="$rack/rack.toml"

simulated=$(read_with "$@" "$probe")
[ "$simulated" = 0 ] || { echo "beside the simulated DLL the probe read '$simulated', not 0" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cp "$probe" "$stand_in" "$work/"
swapped=$(read_with "$@" "$work/$(basename "$probe")")
[ "$swapped" = 42 ] || { echo "beside the stand-in the probe read '$swapped', not 42" >&2; exit 1; }
