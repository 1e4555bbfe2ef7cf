# Shared by the end-to-end tests of the form: a window manager, and the form driven with
# xdotool. Source it with work set to the test's scratch folder; starting the program sets
# form (its window), width and height (its size) and pid.

fail() {
  echo "FAIL: $*" >&2
  echo "--- the program's standard error:" >&2
  cat "$work/stderr" >&2 2>/dev/null || true
  exit 1
}

# Sets wm, the window manager's process.
start_window_manager() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}

# Dialog-unit rectangles of the controls the test touches: x y width height.
declare -gA dlu=(
  [slot]="87 33 61 14" [slot_button]="140 33 8 14" [channel]="87 77 60 14" [value]="87 102 60 14"
  [result]="26 128 113 51" [timeout]="88 233 60 14"
  [write_ao]="24 184 53 22" [read_ao]="86 185 53 22"
  [config_wdt]="18 252 58 22" [get_wdt]="86 252 59 22"
  [read_poweron]="161 49 86 22" [write_poweron]="161 72 86 22"
)

# The form is 270 x 325 dialog units: its size gives the units in pixels.
point() {
  read -r x y w h <<<"${dlu[$1]}"
  echo $(((x * 2 + w) * width / 540)) $(((y * 2 + h) * height / 650))
}

# Other visible windows with this name or another: the boxes in front of the form.
boxes() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "$form" || true
}

# wait_other_box CAPTION BOX: a box with this caption other than BOX, once one is open.
wait_other_box() {
  local other=""
  for _ in $(seq 50); do
    other=$(boxes "^$1\$" | grep -vx "$2" | head -n1) || true
    [[ -n "$other" ]] && echo "$other" && return 0
    sleep 0.1
  done
  return 1
}

# A window's rectangle on the screen: x y width height.
screen_rect() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# overlap X Y W H X Y W H: whether the two rectangles share a pixel.
overlap() {
  (($1 < $5 + $7 && $5 < $1 + $3 && $2 < $6 + $8 && $6 < $2 + $4))
}

click() {
  # shellcheck disable=SC2046
  xdotool mousemove --window "$form" $(point "$1") click 1
  sleep 0.3
}

# A box must come up in front and take the operator's keys.
expect_active() {
  local active="" focused=""
  for _ in $(seq 50); do
    active=$(xdotool getactivewindow 2>/dev/null || true)
    focused=$(xdotool getwindowfocus 2>/dev/null || true)
    [[ "$active" == "$1" || "$focused" == "$1" ]] && return 0
    sleep 0.1
  done
  fail "the box '$(xdotool getwindowname "$1" 2>/dev/null)' has not the keyboard (active: ${active:-none}, focus: ${focused:-none})"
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

# Every way out of the form ends the program with exit status 0.
wait_ended() {
  local status=0
  for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" || status=$?
      ((status == 0)) || fail "$1 ended the program with exit status $status"
      return 0
    fi
    sleep 0.1
  done
  fail "$1 did not end the program"
}

end_with_escape() {
  xdotool windowactivate --sync "$form" 2>/dev/null || true
  xdotool key --clearmodifiers Escape
  wait_ended "Escape"
}

end_with_close_box() {
  # The window manager's close button sits in the frame's title bar, at its right end,
  # once the frame is there.
  for _ in $(seq 50); do
    top=$(xwininfo -id "$form" | awk '/Absolute upper-left Y/ {print $4}')
    ((top >= 10)) && break
    sleep 0.1
  done
  # A click that comes while the window manager is still settling the frame can go
  # astray: try a few times.
  for _ in 1 2 3; do
    sleep 0.3
    xdotool mousemove --window "$form" $((width - 11)) -11 click 1 2>/dev/null || break
    for _ in $(seq 20); do
      kill -0 "$pid" 2>/dev/null || break 2
      sleep 0.1
    done
  done
  wait_ended "The close box"
}
