#!/usr/bin/env bash
# scripts/display-check, which scripts/run asks before it starts the program, in X11-only,
# Wayland-only and mixed sessions, and in sessions with no usable display.
# Usage: display_check_test.sh SOURCE_DIR
set -euo pipefail
check=$1/scripts/display-check
runtime=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$runtime"' EXIT

# Listening Wayland sockets, as a compositor leaves them.
listen() {
  /usr/bin/python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(); time.sleep(600)' "$1" &
  for _ in $(seq 50); do [[ -S "$1" ]] && return; sleep 0.1; done
  echo "FAIL: could not make the socket $1" >&2
  exit 1
}
listen "$runtime/wayland-1"
listen "$runtime/wayland-0"

failures=0
# status, what it says, then the session's variables.
while IFS='|' read -r status says session; do
  [[ -z "$status" ]] && continue
  got_status=0
  # shellcheck disable=SC2086
  got=$(env -i PATH="$PATH" $session bash "$check" 2>&1) || got_status=$?
  if [[ "$got_status" != "$status" || ! "$got" =~ $says ]]; then
    echo "FAIL: with '$session': status $got_status, '$got'; expected $status, /$says/" >&2
    failures=$((failures + 1))
  fi
done <<ROWS
0|^X11 \(:5\)$|DISPLAY=:5
0|^Wayland \(wayland-1\)$|WAYLAND_DISPLAY=wayland-1 XDG_RUNTIME_DIR=$runtime
0|^Wayland \($runtime/wayland-1\)$|WAYLAND_DISPLAY=$runtime/wayland-1
0|^Wayland \(wayland-0\)$|XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR=$runtime
0|^Wayland \(wayland-1\), with X11 \(:5\) beside it$|DISPLAY=:5 WAYLAND_DISPLAY=wayland-1 XDG_RUNTIME_DIR=$runtime
0|^X11 \(:5\)$|DISPLAY=:5 WAYLAND_DISPLAY=wayland-9 XDG_RUNTIME_DIR=$runtime
1|wayland-9 does not exist|WAYLAND_DISPLAY=wayland-9 XDG_RUNTIME_DIR=$runtime
1|wayland-1 does not exist|WAYLAND_DISPLAY=wayland-1
1|neither DISPLAY nor WAYLAND_DISPLAY|
1|neither DISPLAY nor WAYLAND_DISPLAY|DISPLAY=
ROWS
((failures == 0)) || exit 1
echo "display_check_test: every session judged right"
