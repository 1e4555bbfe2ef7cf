#!/usr/bin/env bash
# The Windows program under Wine in a real X server with a window manager, under
# real keyboard and mouse input. Texts are read back with the probe, since Wine's
# windows show them to no X tool.
# Usage: win32_form_e2e.sh PROGRAM.exe PROBE.exe WINE_LAUNCHER...
# Run it under xvfb-run, or with DISPLAY set to a server of its own.
set -euo pipefail

program=$1
probe=$2
shift 2
wine=("$@")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  [[ -n "${E2E_SHOT:-}" ]] && import -window root "$E2E_SHOT"
  echo "FAIL: $*" >&2
  echo "--- the program's standard error:" >&2
  cat "$work/stderr" >&2 2>/dev/null || true
  exit 1
}

openbox --sm-disable >"$work/openbox.log" 2>&1 &
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# Dialog-unit rectangles of the controls the test touches: x y width height, and their ids.
declare -A dlu=(
  [slot]="87 33 61 14" [channel]="87 77 60 14" [value]="87 102 60 14"
  [result]="26 128 113 51" [timeout]="88 233 60 14"
  [write_ao]="24 184 53 22" [read_ao]="86 185 53 22"
  [config_wdt]="18 252 58 22" [get_wdt]="86 252 59 22"
  [read_poweron]="161 49 86 22" [write_poweron]="161 72 86 22"
)
declare -A id=([slot]=1016 [channel]=1001 [value]=1002 [result]=1003 [timeout]=1004)

start_program() {
  "${wine[@]}" "$program" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  form=$(timeout 30 xdotool search --sync --onlyvisible --name '^mz4_ao_poweron_safe$' | head -n1) ||
    fail "no form appeared"
  xdotool windowactivate --sync "$form" 2>/dev/null || true
  eval "$(xdotool getwindowgeometry --shell "$form" | grep -E '^(WIDTH|HEIGHT)=')"
  width=$WIDTH height=$HEIGHT
}

# The form is 270 x 325 dialog units: its size gives the units in pixels.
point() {
  read -r x y w h <<<"${dlu[$1]}"
  echo $(((x * 2 + w) * width / 540)) $(((y * 2 + h) * height / 650))
}

click() {
  # shellcheck disable=SC2046
  xdotool mousemove --window "$form" $(point "$1") click 1
  sleep 0.3
}

# The field's whole text is selected the way a plain edit control knows.
type_into() {
  click "$1"
  xdotool key --clearmodifiers End shift+Home
  xdotool type --delay 15 -- "$2"
}

expect_text() {
  local got
  got=$("${wine[@]}" "$probe" field "${id[$1]}" | tr -d '\r')
  [[ "$got" == "$2" ]] || fail "$1 shows '$got', expected '$2'"
}

# The open box with this caption: its X window, once the probe sees it with the text.
wait_box() {
  local caption=$1 text=$2 ownership=$3 seen="" box=""
  for _ in $(seq 50); do
    seen=$("${wine[@]}" "$probe" box "$caption" | tr -d '\r') && break
    sleep 0.1
  done
  [[ "$seen" == "$text"$'\n'"$ownership" ]] ||
    fail "box '$caption' shows '$seen', expected '$text' $ownership"
  box=$(xdotool search --onlyvisible --name "^$caption\$" | grep -vx "$form" | head -n1)
  [[ -n "$box" ]] || fail "no X window for the box '$caption'"
  echo "$box"
}

# A box must come up in front and take the operator's keys.
expect_active() {
  local active=""
  for _ in $(seq 50); do
    active=$(xdotool getactivewindow 2>/dev/null || true)
    [[ "$active" == "$1" ]] && return 0
    sleep 0.1
  done
  fail "the box '$(xdotool getwindowname "$1" 2>/dev/null)' is not active (active: ${active:-none})"
}

wait_closed() {
  for _ in $(seq 30); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.1
  done
  fail "the box did not close"
}

close_box_by_key() {
  expect_active "$1"
  xdotool key --clearmodifiers Return
  wait_closed "$1"
}

# Clicks the box's OK button, centred at its foot, whichever window is active.
close_box_by_click() {
  local box=$1
  eval "$(xdotool getwindowgeometry --shell "$box" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 21)) click 1
  wait_closed "$box"
}

wait_ended() {
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "$1 did not end the program"
}

end_with_escape() {
  xdotool windowactivate --sync "$form" 2>/dev/null || true
  xdotool key --clearmodifiers Escape
  wait_ended "Escape"
}

# --- On the simulated backplane -------------------------------------------------
start_program

type_into value "7.25"
click write_ao
click read_ao
expect_text result "Read AO: 7.2500"

# A failing call: channel 9 does not exist on the 4-channel module. The form
# answers while the box is open.
type_into channel "9"
click write_ao
box=$(wait_box mz4_ao_poweron_safe "Write AO error" ownerless)
expect_active "$box"
type_into channel "1"
type_into value "-1"
click write_ao
click read_ao
expect_text result "Read AO: -1.0000"
close_box_by_click "$box"

# A value that is no number: the framework's own box, owned by the form.
type_into value "3,5"
click write_ao
box=$(wait_box mz4_ao_poweron_safe \
  '"3,5" is not a valid AO value. Type a decimal number such as 3.5 or -10.' owned)
close_box_by_key "$box"
expect_text value "3,5"
expect_text result "Read AO: -1.0000"

# The watchdog keeps its timeout and gives it back into the field.
type_into timeout "25"
click config_wdt
type_into timeout "0"
click get_wdt
expect_text timeout "25"

# Power-on value round trip in slot 3, traced on standard output.
type_into value "2.5"
click write_poweron
click read_poweron
expect_text result "Read PowerOn ValueAO: 2.5000"

# The module without a power-on read gets the notice instead.
type_into slot "5"
click read_poweron
box=$(wait_box Message $'Your module is QB482(W).\n\nThe module do not support Read_AO_Power_On function' ownerless)
close_box_by_key "$box"
expect_text result "Read PowerOn ValueAO: 2.5000"
end_with_escape

# The trace, byte for byte: the port handle, the command and the reply, each
# ended by CR LF, for each of the two module queries.
sed -E 's/^[0-9A-Fa-f]{16}\r$/HANDLE\r/' "$work/stdout" >"$work/trace"
printf 'HANDLE\r\n$00M\r\n!00QB484\r\nHANDLE\r\n$00M\r\n!00QB482\r\n' >"$work/expected"
cmp "$work/trace" "$work/expected" || fail "the trace is $(od -c "$work/stdout")"

# --- The other ways out: Enter in a field, and the close box of the frame ---------
start_program
type_into channel "2"
xdotool key --clearmodifiers Return
wait_ended "Enter in a field"

start_program
# The window manager's close button sits in the frame's title bar, at its right end,
# once the frame is there.
for _ in $(seq 50); do
  top=$(xwininfo -id "$form" | awk '/Absolute upper-left Y/ {print $4}')
  ((top >= 10)) && break
  sleep 0.1
done
for _ in 1 2 3; do
  sleep 0.3
  xdotool mousemove --window "$form" $((width - 11)) -11 click 1 2>/dev/null || break
  for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || break 2
    sleep 0.1
  done
done
wait_ended "The close box"

echo "win32_form_e2e: every check passed"
