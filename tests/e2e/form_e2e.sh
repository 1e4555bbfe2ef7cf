#!/usr/bin/env bash
# The built program in a real X server with a window manager, under real
# keyboard and mouse input. Usage: form_e2e.sh PROGRAM SWAP_LIBRARY_DIR [SCREENSHOT.png]
# Run it under xvfb-run, or with DISPLAY set to a server of its own.
set -euo pipefail

if [[ -z "${PRIVATE_SESSION:-}" ]]; then
  exec bash "$(dirname "$0")/private_session.sh" bash "$0" "$@"
fi

program=$1
swap_dir=$2
screenshot=${3:-}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=form_driver.sh
source "$(dirname "$0")/form_driver.sh"
# A rack of the test's own, outside the home the program must leave empty.
mkdir "$work/rack"
export ZUBSIM_RACK="$work/rack/rack.toml"

start_window_manager

start_program() {
  # A home of its own shows that the program writes nothing there.
  mkdir -p "$work/home"
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "$@" "$program" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  form=$(timeout 10 xdotool search --sync --onlyvisible --pid "$pid" --name '^mz4_ao_poweron_safe$' | head -n1) ||
    fail "no form appeared"
  xdotool windowactivate --sync "$form" 2>/dev/null || true
  read -r _ _ width height < <(xdotool getwindowgeometry --shell "$form" | awk -F= '
    /WIDTH/ {w=$2} /HEIGHT/ {h=$2} END {print 0, 0, w, h}')
}

type_into() {
  click "$1"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 15 "$2"
}

text_of() {
  click "$1"
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.2
  xclip -o -selection clipboard 2>/dev/null || true
}

expect_text() {
  local got
  got=$(text_of "$1")
  [[ "$got" == "$2" ]] || fail "$1 shows '$got', expected '$2'"
}

# Other visible windows with this name or another: the boxes in front of the form.
boxes() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "$form" || true
}

wait_box() {
  local box=""
  for _ in $(seq 50); do
    box=$(boxes "$1" | head -n1)
    [[ -n "$box" ]] && break
    sleep 0.1
  done
  [[ -n "$box" ]] || fail "no box '$1'"
  echo "$box"
}

# Clicks the box's OK button, which stands at its bottom right.
close_box_by_click() {
  local box=$1 bw bh
  eval "$(xdotool getwindowgeometry --shell "$box" | grep -E '^(WIDTH|HEIGHT)=')"
  bw=$WIDTH bh=$HEIGHT
  expect_active "$box"
  xdotool mousemove --window "$box" $((bw - 50)) $((bh - 25)) click 1
  wait_closed "$box"
}

# --- On the simulated backplane -------------------------------------------------
start_program env
[[ -n "$screenshot" ]] && import -frame -window "$form" "$screenshot"

# The wheel turns the slot box only while it has the keyboard focus (here: Total Channel has it).
# shellcheck disable=SC2046
xdotool mousemove --window "$form" $(point slot) click 5 click 5
sleep 0.3
expect_text slot "3"  # clicks into the box, which then has the focus
# shellcheck disable=SC2046
xdotool mousemove --window "$form" $(point slot) click 5
sleep 0.3
[[ "$(text_of slot)" != "3" ]] || fail "the wheel does not turn the focused slot box"
type_into slot "3"

type_into value "7.25"
click write_ao
click read_ao
expect_text result "Read AO: 7.2500"

# A failing call: channel 9 does not exist on the 4-channel module.
type_into channel "9"
click write_ao
box=$(wait_box '^mz4_ao_poweron_safe$')
close_box_by_click "$box"

# Two failing reads: two boxes beside the form, the second offset from the first, neither over
# the value field (rectangles on the screen: x y width height, as the window manager put them).
screen_rect() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
overlap() {  # overlap X Y W H X Y W H
  (($1 < $5 + $7 && $5 < $1 + $3 && $2 < $6 + $8 && $6 < $2 + $4))
}
read -r fx fy _ _ < <(screen_rect "$form")
read -r vx vy vw vh <<<"${dlu[value]}"
value_field="$((fx + vx * width / 270)) $((fy + vy * height / 325)) $((vw * width / 270)) $((vh * height / 325))"
click read_ao
first=$(wait_box '^mz4_ao_poweron_safe$')
click read_ao
second=""
for _ in $(seq 50); do
  second=$(boxes '^mz4_ao_poweron_safe$' | grep -vx "$first" | head -n1) || true
  [[ -n "$second" ]] && break
  sleep 0.1
done
[[ -n "$second" ]] || fail "the second failing read gave no box of its own"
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

# A value that is no number: the framework's own box, in front of the form, clear of the field.
type_into value "3,5"
click write_ao
box=$(wait_box '^mz4_ao_poweron_safe$')
# shellcheck disable=SC2046
! overlap $(screen_rect "$box") $value_field || fail "the refusal covers the value field it quotes"
close_box_by_key "$box"
expect_text value "3,5"
expect_text result "Read AO: 7.2500"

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
grep -q $'\$00M\r$' "$work/stdout" || fail "no command in the trace"
grep -q $'!00QB484\r$' "$work/stdout" || fail "no reply in the trace"

# The module without a power-on read gets the notice instead.
type_into slot "5"
click read_poweron
box=$(wait_box '^Message$')
close_box_by_key "$box"
grep -q $'!00QB482\r$' "$work/stdout" || fail "no QB482 reply in the trace"
expect_text result "Read PowerOn ValueAO: 2.5000"

end_with_escape
leftovers=$(find "$work/home" -mindepth 1 -not -path '*/.cache/fontconfig*' | head)
[[ -z "$leftovers" ]] || fail "the program left files: $leftovers"

# --- Another libzubsdk put first on the library path takes the rack's place -----
start_program env LD_LIBRARY_PATH="$swap_dir"
click read_ao
expect_text result "Read AO: 42.0000"
end_with_escape

# --- The module's memory outlives the program, and the other ways out: Enter in a field,
# --- and the close box of the frame ----------------------------------------------------
start_program env
click read_poweron
expect_text result "Read PowerOn ValueAO: 2.5000"
type_into timeout "0"
click get_wdt
expect_text timeout "25"
type_into channel "2"
xdotool key --clearmodifiers Return
wait_ended "Enter in a field"

start_program env
end_with_close_box

# --- Boxes beside the form: far more than nested box loops once fitted on a 1 MiB stack.
# Without the window manager, which takes minutes to frame hundreds of windows; the
# keyboard goes where xdotool puts the focus.
kill "$wm"
wait "$wm" 2>/dev/null || true
start_program bash -c 'ulimit -s 1024 && exec "$@"' small-stack
focus_form() { xdotool windowfocus --sync "$form"; }
focus_form
# Slot 5 answers the power-on read with its notice box.
type_into slot "5"
type_into channel "9"
# shellcheck disable=SC2046
xdotool mousemove --window "$form" $(point read_poweron)
wanted=600
count=0
for _ in $(seq 20); do
  xdotool click --repeat 100 --delay 25 1
  kill -0 "$pid" 2>/dev/null || fail "the program died with some $count boxes open"
  count=$(boxes '^Message$' | wc -l)
  ((count >= wanted)) && break
done
# Each box takes the keyboard as it comes: a box of another kind, from a click after
# all the others, shows that every queued click has had its box.
click write_ao
wait_box '^mz4_ao_poweron_safe$' >/dev/null
count=$(boxes '^Message$' | wc -l)
((count >= wanted)) || fail "only $count of $wanted boxes came up"
focus_form
type_into channel "1"
type_into value "4.5"
click write_ao
click read_ao
expect_text result "Read AO: 4.5000"
# The form's end takes every box with it and ends the program at once.
focus_form
xdotool key --clearmodifiers Escape
wait_ended "Escape with $count boxes open"
[[ -z "$(boxes '.')" ]] || fail "boxes outlived the form"

echo "form_e2e: every check passed"
