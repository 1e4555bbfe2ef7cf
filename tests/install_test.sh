#!/usr/bin/env bash
# Installs the build into a fresh prefix and starts the installed program there.
# Usage: install_test.sh BUILD_DIR SWAP_LIBRARY_DIR
set -euo pipefail
build=$1
swap_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
program="$prefix/bin/mz4_ao_poweron_safe"
library=$(find "$prefix"/lib* -path '*/mz4_ao_poweron_safe/libzubsdk.so.1' | head -n1)
[[ -n "$library" ]] || fail "libzubsdk.so.1 is not in the program's private library folder"
for file in "$program" "$prefix/bin/zubsim" \
    "$prefix/share/applications/mz4_ao_poweron_safe.desktop" \
    "$prefix/share/metainfo/org.example.mz4_ao_poweron_safe.metainfo.xml" \
    "$prefix/share/man/man1/mz4_ao_poweron_safe.1" \
    "$prefix/share/icons/hicolor/scalable/apps/mz4_ao_poweron_safe.svg"; do
  [[ -e "$file" ]] || fail "not installed: $file"
done
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/mz4_ao_poweron_safe.png"
  [[ "$(identify -format '%wx%h' "$png" 2>/dev/null)" == "${size}x${size}" ]] ||
    fail "no ${size} px icon: $png"
done
grep -qx "Exec=mz4_ao_poweron_safe" "$prefix/share/applications/mz4_ao_poweron_safe.desktop" ||
  fail "the desktop entry does not start the program"

# Nothing where the loader looks for everyone: the simulated library would shadow a real one.
shadowing=$(find "$prefix"/lib* -maxdepth 2 -name 'libzubsdk.so*' -not -path '*/mz4_ao_poweron_safe/*')
[[ -z "$shadowing" ]] || fail "a libzubsdk where every program finds it: $shadowing"

# The installed program finds the installed library, not the build's; a library first on
# LD_LIBRARY_PATH still takes its place.
resolved_with() {
  env "$@" ldd "$program" | awk '$1 == "libzubsdk.so.1" {print $3}'
}
resolved=$(resolved_with)
[[ -n "$resolved" && "$(realpath "$resolved")" == "$(realpath "$library")" ]] ||
  fail "libzubsdk resolves elsewhere: ${resolved:-nowhere}"
resolved=$(resolved_with LD_LIBRARY_PATH="$swap_dir")
[[ "$(realpath "$resolved")" == "$(realpath "$swap_dir/libzubsdk.so.1")" ]] ||
  fail "LD_LIBRARY_PATH does not swap the library: ${resolved:-nowhere}"

# It starts and keeps its form open until stopped, on a rack of the test's own.
export ZUBSIM_RACK="$prefix/rack.toml"
status=0
QT_QPA_PLATFORM=offscreen HOME="$prefix" timeout 3 "$program" >/dev/null 2>&1 || status=$?
[[ $status -eq 124 ]] || fail "the installed program ended with $status instead of showing its form"

# The rack's command comes along and finds the rack.
"$prefix/bin/zubsim" show | grep -q '^   3  QB484 ' || fail "the installed zubsim does not show the rack"
echo "install_test: every check passed"
