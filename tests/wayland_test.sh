#!/usr/bin/env bash
# The form under a headless Wayland compositor (weston), with no X server in reach.
# Usage: wayland_test.sh WAYLAND_FORM_TEST PROGRAM
set -euo pipefail
form_test=$1
program=$2
runtime=$(mktemp -d)
chmod 700 "$runtime"
mkdir "$runtime/home"
export ZUBSIM_RACK="$runtime/rack.toml"  # a rack of the test's own
weston=""
trap '[[ -n "$weston" ]] && kill "$weston" 2>/dev/null; wait; rm -rf "$runtime"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

socket=wayland-test
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  --log="$runtime/weston.log" &
weston=$!
for _ in $(seq 100); do
  [[ -S "$runtime/$socket" ]] && break
  sleep 0.1
done
[[ -S "$runtime/$socket" ]] || { cat "$runtime/weston.log" >&2; fail "weston did not start"; }

# A Wayland-only session: no DISPLAY, and Qt left to pick its platform where asked.
session=(env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket"
  XDG_SESSION_TYPE=wayland HOME="$runtime/home" XDG_CONFIG_HOME="$runtime/home/.config")

# The form's behaviour, driven from inside its own process.
"${session[@]}" QT_QPA_PLATFORM=wayland "$form_test"

# The program as the desktop starts it: its window comes up under the desktop entry's name,
# drawn, and stays until stopped.
status=0
"${session[@]}" WAYLAND_DEBUG=1 timeout 4 "$program" >/dev/null 2>"$runtime/trace" || status=$?
[[ $status -eq 124 ]] || { tail -20 "$runtime/trace" >&2; fail "the program ended with $status"; }
grep -q 'xdg_toplevel@[0-9]*\.set_title("mz4_ao_poweron_safe")' "$runtime/trace" ||
  fail "no window titled mz4_ao_poweron_safe"
grep -q 'xdg_toplevel@[0-9]*\.set_app_id("mz4_ao_poweron_safe")' "$runtime/trace" ||
  fail "the window's app id does not name the desktop entry mz4_ao_poweron_safe.desktop"
grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$runtime/trace" || fail "the window is never drawn"
echo "wayland_test: every check passed"
