#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The built program in a real X server with a window manager, under real keyboard and mouse
# input: one scenario for both backends, over each backend's primitives.
# Usage: form_e2e.sh qt PROGRAM SWAP_LIBRARY_DIR [SCREENSHOT.png]
#        form_e2e.sh win32 PROGRAM.exe STAND_IN_ZUBSDK.dll PROBE.exe WINE_LAUNCHER...
# Run it under xvfb-run, or with DISPLAY set to a server of its own.
set -euo pipefail

backend=$1
shift
if [[ "$backend" == qt && -z "${PRIVATE_SESSION:-}" ]]; then
  exec bash "$(dirname "$0")/private_session.sh" bash "$0" "$backend" "$@"
fi

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/rack"
# shellcheck source=form_driver.sh
source "$(dirname "$0")/form_driver.sh"
case "$backend" in
  qt)
    # shellcheck source=qt_primitives.sh
    source "$(dirname "$0")/qt_primitives.sh"
    ;;
  win32)
    # shellcheck source=win32_primitives.sh
    source "$(dirname "$0")/win32_primitives.sh"
    ;;
  *) echo "form_e2e.sh: no backend '$backend'" >&2 && exit 2 ;;
esac

expect_text() {
  local got
  got=$(text_of "$1")
  [[ "$got" == "$2" ]] || fail "$1 shows '$got', expected '$2'"
}

start_window_manager

# --- On the simulated backplane -------------------------------------------------
start_program
take_screenshot

# The wheel turns the slot box only while it has the keyboard focus (here: a field has it),
# over its edit field and over its button alike (Windows sends the wheel to the window under the
# pointer, which over the button is the box itself; X sends it to Qt's box alike).
parts=(slot slot_button)
for part in "${parts[@]}"; do
  # shellcheck disable=SC2046
  xdotool mousemove --window "$form" $(point "$part") click 5 click 5
  sleep 0.3
  expect_text slot "3"
  # Reading the box may take the focus into it (the Qt backend's text_of clicks it).
  click channel
done
click slot
# shellcheck disable=SC2046
xdotool mousemove --window "$form" $(point "${parts[-1]}") click 5
sleep 0.3
[[ "$(text_of slot)" != "3" ]] || fail "the wheel does not turn the focused slot box"
type_into slot "3"

# Where the backend reads names from another process here (the Qt backend's: atspi_test.sh), a
# screen reader hears each field by its label.
if declare -F accessible_name >/dev/null; then
  declare -A name=([slot]=slot [channel]="The channel which is written"
    [value]="AO Value(float)" [result]=Result [timeout]="WTDTimeout (0.1s)")
  for field in "${!name[@]}"; do
    heard=$(accessible_name "$field")
    [[ "$heard" == "${name[$field]}" ]] || fail "a screen reader hears $field as '$heard'"
  done
fi

type_into value "7.25"
click write_ao
click read_ao
expect_text result "Read AO: 7.2500"

# A failing call: channel 9 does not exist on the 4-channel module. The form answers while the
# box is open.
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

# Two failing reads: two boxes beside the form, the second offset from the first, neither over
# the value field (rectangles on the screen as the window manager put them: x y width height).
read -r fx fy _ _ < <(screen_rect "$form")
read -r vx vy vw vh <<<"${dlu[value]}"
value_field="$((fx + vx * width / 270)) $((fy + vy * height / 325)) $((vw * width / 270)) $((vh * height / 325))"
type_into channel "9"
click read_ao
first=$(wait_box mz4_ao_poweron_safe "Read AO error" ownerless)
click read_ao
second=$(wait_other_box mz4_ao_poweron_safe "$first") ||
  fail "the second failing read gave no box of its own"
sleep 0.3
read -r ax ay aw ah < <(screen_rect "$first")
read -r bx by bw bh < <(screen_rect "$second")
((ax >= fx + width)) || fail "the first box ($ax, $ay) is not beside the form (right edge $((fx + width)))"
# By about a title bar each way, so that the first one's title shows.
((bx - ax >= 10 && by - ay >= 10)) ||
  fail "the second box ($bx, $by) is not offset from the first ($ax, $ay)"
# shellcheck disable=SC2086
if overlap $ax $ay $aw $ah $value_field || overlap $bx $by $bw $bh $value_field; then
  fail "a box covers the value field"
fi
for box in "$second" "$first"; do
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  close_box_by_key "$box"
done
type_into channel "1"

# A value that is no number: the framework's own box, owned by the form, clear of the field.
type_into value "3,5"
click write_ao
box=$(wait_box mz4_ao_poweron_safe \
  '"3,5" is not a valid AO value. Type a decimal number such as 3.5 or -10.' owned)
# shellcheck disable=SC2046,SC2086
! overlap $(screen_rect "$box") $value_field || fail "the refusal covers the value field it quotes"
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
no_files_left

# The trace, byte for byte: the port handle, the command and the reply, each ended by CR LF,
# for each of the two module queries.
sed -E 's/^(0x)?[0-9A-Fa-f]+\r$/HANDLE\r/' "$work/stdout" >"$work/trace"
# shellcheck disable=SC2016  # $00M is the module's command, not a variable
printf 'HANDLE\r\n$00M\r\n!00QB484\r\nHANDLE\r\n$00M\r\n!00QB482\r\n' >"$work/expected"
cmp "$work/trace" "$work/expected" || fail "the trace is $(od -c "$work/stdout")"

# --- Another libzubsdk in the simulated one's place talks to the stand-in ---------
start_program swapped
click read_ao
expect_text result "Read AO: 42.0000"
end_with_escape

# --- The module's memory outlives the program, and the other ways out: Enter in a field,
# --- and the close box of the frame ----------------------------------------------------
start_program
click read_poweron
expect_text result "Read PowerOn ValueAO: 2.5000"
type_into timeout "0"
click get_wdt
expect_text timeout "25"
type_into channel "2"
xdotool key --clearmodifiers Return
wait_ended "Enter in a field"

start_program
end_with_close_box

toolkit_scenarios

echo "form_e2e ($backend): every check passed"
