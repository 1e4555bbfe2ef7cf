#!/usr/bin/env bash
# The Windows program under Wine in a real X server with a window manager, under
# real keyboard and mouse input. Texts are read back with the probe, since Wine's
# windows show them to no X tool.
# Usage: win32_form_e2e.sh PROGRAM.exe PROBE.exe STAND_IN_ZUBSDK.dll HANDLE_DIGITS WINE_LAUNCHER...
# (HANDLE_DIGITS: the width of a traced port handle, 16 for a 64-bit program, 8 for 32-bit)
# Run it under xvfb-run, or with DISPLAY set to a server of its own.
set -euo pipefail

program=$1
probe=$2
stand_in=$3
handle_digits=$4
shift 4
wine=("$@")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=form_driver.sh
source "$(dirname "$0")/form_driver.sh"
# A rack of the test's own, named as the program sees the folder: through Wine's drive Z:.
mkdir "$work/rack"
export ZUBSIM_RACK="Z:${work//\//\\}\\rack\\rack.toml"

start_window_manager

# The ids of the fields the probe reads.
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

# Clicks the box's OK button, centred at its foot, whichever window is active.
close_box_by_click() {
  local box=$1
  eval "$(xdotool getwindowgeometry --shell "$box" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 21)) click 1
  wait_closed "$box"
}

# --- On the simulated backplane -------------------------------------------------
start_program

# A screen reader in another process hears each field by its label.
declare -A name=([slot]=slot [channel]="The channel which is written" [value]="AO Value(float)"
  [result]=Result [timeout]="WTDTimeout (0.1s)")
for field in "${!name[@]}"; do
  heard=$("${wine[@]}" "$probe" name "${id[$field]}" | tr -d '\r')
  [[ "$heard" == "${name[$field]}" ]] || fail "a screen reader hears $field as '$heard'"
done

# The wheel over the slot box (its edit, and its button, which takes the wheel itself), with
# the focus elsewhere, changes no slot; once the box has the focus, it does.
type_into channel "1"
for part in slot slot_button; do
  # shellcheck disable=SC2046
  xdotool mousemove --window "$form" $(point $part) click 5 click 5 click 4
  sleep 0.3
  expect_text slot "3"
done
click slot
# shellcheck disable=SC2046
xdotool mousemove --window "$form" $(point slot_button) click 5
sleep 0.3
got=$("${wine[@]}" "$probe" field "${id[slot]}" | tr -d '\r')
[[ "$got" != 3 ]] || fail "the wheel over the focused slot box changed nothing"
type_into slot "3"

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

# The form's end takes an open box with it and ends the program at once.
type_into slot "2"
click read_ao
box=$(wait_box mz4_ao_poweron_safe "Read AO error" ownerless)
end_with_escape
[[ -z "$(xdotool search --onlyvisible --name '^mz4_ao_poweron_safe$' 2>/dev/null)" ]] ||
  fail "a box outlived the form"

# The trace, byte for byte: the port handle, the command and the reply, each
# ended by CR LF, for each of the two module queries.
sed -E "s/^[0-9A-Fa-f]{$handle_digits}\r\$/HANDLE\r/" "$work/stdout" >"$work/trace"
printf 'HANDLE\r\n$00M\r\n!00QB484\r\nHANDLE\r\n$00M\r\n!00QB482\r\n' >"$work/expected"
cmp "$work/trace" "$work/expected" || fail "the trace is $(od -c "$work/stdout")"

# --- The same program, copied beside the stand-in ZUBSDK.dll, talks to the stand-in --
mkdir "$work/swap"
cp "$program" "$stand_in" "$work/swap/"
built=$program
program="$work/swap/$(basename "$program")"
start_program
click read_ao
expect_text result "Read AO: 42.0000"
end_with_escape
program=$built

# --- The other ways out: Enter in a field, and the close box of the frame ---------
start_program
type_into channel "2"
xdotool key --clearmodifiers Return
wait_ended "Enter in a field"

start_program
end_with_close_box

echo "win32_form_e2e: every check passed"
