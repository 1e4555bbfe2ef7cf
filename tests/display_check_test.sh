#!/usr/bin/env bash
# scripts/display-check, which scripts/run asks before it starts the program, and the program's
# own opening of the display before its toolkit starts, against a real X server (Xvfb) and a real
# Wayland compositor (weston, headless), in X11-only, Wayland-only and mixed sessions, and in
# sessions whose display is named but gone, refuses or never answers: both judge each session
# alike, in the same words; the program shows its form where one answers, and otherwise says why
# in one line and exits with 1. Then scripts/run itself with a stale DISPLAY.
# Usage: display_check_test.sh SOURCE_DIR PROGRAM
set -euo pipefail
source_dir=$1
program=$2
check=$source_dir/scripts/display-check
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$runtime"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# wait_for TEST PATH MESSAGE [LOG]: waits until test TEST PATH holds (-s, -S); else fails with the
# message and the log.
wait_for() {
  for _ in $(seq 100); do
    test "$1" "$2" && return
    sleep 0.1
  done
  [[ -n "${4:-}" ]] && cat "$4" >&2
  fail "$3"
}

# An X server on a display number of its choosing.
Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$runtime/display" 2>"$runtime/xvfb.log" &
wait_for -s "$runtime/display" "Xvfb did not start" "$runtime/xvfb.log"
x=:$(head -n 1 "$runtime/display")

# A display number nobody serves, as left behind by a server that has ended.
stale=179
while [[ -e /tmp/.X$stale-lock || -e /tmp/.X11-unix/X$stale ]]; do stale=$((stale + 1)); done

# An X server that wants a cookie nobody is given.
refusing=$((stale + 1))
while [[ -e /tmp/.X$refusing-lock || -e /tmp/.X11-unix/X$refusing ]]; do refusing=$((refusing + 1)); done
xauth -q -f "$runtime/xauth" add ":$refusing" . "$(mcookie)" 2>/dev/null
Xvfb ":$refusing" -auth "$runtime/xauth" -nolisten tcp -screen 0 640x480x24 2>"$runtime/xvfb-auth.log" &
wait_for -S "/tmp/.X11-unix/X$refusing" "Xvfb with a cookie did not start" "$runtime/xvfb-auth.log"

# A TCP display that takes connections and never answers.
/usr/bin/python3 -c 'import socket, sys, time
s = socket.socket()
for n in range(100, 200):
    try:
        s.bind(("127.0.0.1", 6000 + n))
        break
    except OSError:
        pass
s.listen()
open(sys.argv[1] + ".tmp", "w").write(str(n))
__import__("os").rename(sys.argv[1] + ".tmp", sys.argv[1])
time.sleep(600)' "$runtime/x-mute" &
wait_for -s "$runtime/x-mute" "could not take a TCP display"
mute=$(cat "$runtime/x-mute")

# A compositor, and the same socket under the default name.
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=wayland-1 --idle-time=0 \
  --log="$runtime/weston.log" &
wait_for -S "$runtime/wayland-1" "weston did not start" "$runtime/weston.log"
ln -s wayland-1 "$runtime/wayland-0"

# A socket left by a compositor that has ended (nobody listens), and one that takes connections
# and never answers.
/usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
  "$runtime/wayland-dead"
/usr/bin/python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(); time.sleep(600)' \
  "$runtime/wayland-mute" &
wait_for -S "$runtime/wayland-mute" "could not make the socket wayland-mute"

failures=0
# status, what it says, then the session's variables. The program takes the same, after its name;
# where a display answers it shows its form, and is still there when its time is up.
while IFS='|' read -r status says session; do
  [[ -z "$status" ]] && continue
  got_status=0
  # shellcheck disable=SC2086
  got=$(env -i PATH="$PATH" $session bash "$check" 2>&1) || got_status=$?
  if [[ "$got_status" != "$status" || ! "$got" =~ $says ]]; then
    echo "FAIL: with '$session': status $got_status, '$got'; expected $status, /$says/" >&2
    failures=$((failures + 1))
  fi
  got_status=0 limit=15
  ((status == 0)) && limit=4
  # shellcheck disable=SC2086
  got=$(env -i PATH="$PATH" HOME="$runtime" ZUBSIM_RACK="$runtime/rack.toml" $session \
    timeout "$limit" "$program" 2>&1) || got_status=$?
  if ((status == 0)); then
    expected="a form until its time is up (124)" ok=$((got_status == 124))
  else
    expected="1 and one line /${says/#^/^${program##*/}: }/"
    ok=$((got_status == 1))
    [[ "$got" =~ ${says/#^/^${program##*/}: } && "$got" != *$'\n'* ]] || ok=0
  fi
  if ((!ok)); then
    echo "FAIL: the program with '$session': status $got_status, '$got'; expected $expected" >&2
    failures=$((failures + 1))
  fi
done <<ROWS
0|^X11 \($x\)$|DISPLAY=$x
0|^Wayland \(wayland-1\)$|WAYLAND_DISPLAY=wayland-1 XDG_RUNTIME_DIR=$runtime
0|^Wayland \($runtime/wayland-1\)$|WAYLAND_DISPLAY=$runtime/wayland-1
0|^Wayland \(wayland-0\)$|XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR=$runtime
0|^Wayland \(wayland-1\), with X11 \($x\) beside it$|DISPLAY=$x WAYLAND_DISPLAY=wayland-1 XDG_RUNTIME_DIR=$runtime
0|^X11 \($x\)$|DISPLAY=$x WAYLAND_DISPLAY=wayland-9 XDG_RUNTIME_DIR=$runtime
0|^X11 \($x\)$|DISPLAY=$x XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR=$runtime/none
0|^Wayland \(wayland-1\)$|DISPLAY=:$stale WAYLAND_DISPLAY=wayland-1 XDG_RUNTIME_DIR=$runtime
1|^no display: X11 \(:$stale\): the display cannot be opened: no X server runs there \(no socket /tmp/.X11-unix/X$stale\); Wayland: WAYLAND_DISPLAY is not set$|DISPLAY=:$stale
1|^no display: X11 \(:$refusing\): the display cannot be opened: Authorization required, but no authorization protocol specified; Wayland: WAYLAND_DISPLAY is not set$|DISPLAY=:$refusing XAUTHORITY=$runtime/none
1|^no display: X11 \(localhost:$mute\): the display cannot be opened: it accepted the connection but did not answer within 5 s; Wayland: WAYLAND_DISPLAY is not set$|DISPLAY=localhost:$mute
1|^no display: Wayland \(wayland-9\): the socket $runtime/wayland-9 does not exist; X11: DISPLAY is not set$|WAYLAND_DISPLAY=wayland-9 XDG_RUNTIME_DIR=$runtime
1|^no display: Wayland \(wayland-1\): XDG_RUNTIME_DIR is not set|WAYLAND_DISPLAY=wayland-1
1|^no display: Wayland \(wayland-dead\): no compositor answers on $runtime/wayland-dead: .+; X11 \(:$stale\): the display cannot be opened|WAYLAND_DISPLAY=wayland-dead XDG_RUNTIME_DIR=$runtime DISPLAY=:$stale
1|^no display: Wayland \(wayland-mute\): no compositor answers on $runtime/wayland-mute: it accepted the connection but did not answer within 5 s|WAYLAND_DISPLAY=wayland-mute XDG_RUNTIME_DIR=$runtime
1|^no display: neither DISPLAY nor WAYLAND_DISPLAY is set$|
1|^no display: neither DISPLAY nor WAYLAND_DISPLAY is set$|DISPLAY=
ROWS
((failures == 0)) || exit 1

# scripts/run says the same and stops before it builds or starts anything.
status=0
got=$(env -i PATH="$PATH" DISPLAY=:$stale bash "$source_dir/scripts/run" 2>&1) || status=$?
[[ $status -eq 1 ]] || fail "scripts/run with a stale DISPLAY ended with $status: $got"
[[ "$got" == *"needs a graphical display"*"X11 (:$stale): the display cannot be opened: no X server runs there"* ]] ||
  fail "scripts/run with a stale DISPLAY said: $got"
echo "display_check_test: every session judged right, by the check and by the program"
