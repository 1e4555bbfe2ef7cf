#!/usr/bin/env bash
# Runs a test program copied into a folder of its own with a ZUBSDK.dll beside it, which the
# loader then takes before the one the program was built with.
# Usage: beside_dll.sh WORK_DIR DLL PROGRAM [ARGUMENT...] -- WINE_LAUNCHER...
set -euo pipefail
work=$1 dll=$2 program=$3
shift 3
arguments=()
while [[ $# -gt 0 && "$1" != -- ]]; do
  arguments+=("$1")
  shift
done
shift  # the --
rm -rf "$work"
mkdir -p "$work"
cp "$program" "$work/"
cp "$dll" "$work/ZUBSDK.dll"
exec "$@" "$work/$(basename "$program")" "${arguments[@]}"
