# The Qt program's primitives for form_e2e.sh: texts are read back through the clipboard, boxes
# found by their X window. Sourced; arguments: PROGRAM SWAP_LIBRARY_DIR [SCREENSHOT.png]

program=$1
swap_dir=$2
screenshot=${3:-}
# A rack of the test's own, outside the home the program must leave empty.
export ZUBSIM_RACK="$work/rack/rack.toml"

# start_program [swapped]: the program, or the same program with the stand-in libzubsdk first
# on the library path.
start_program() {
  local path=()
  [[ "${1:-}" == swapped ]] && path=(LD_LIBRARY_PATH="$swap_dir")
  # A home of its own shows that the program writes nothing there.
  mkdir -p "$work/home"
  env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "${path[@]}" "${small_stack[@]}" \
    "$program" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  form=$(timeout 10 xdotool search --sync --onlyvisible --pid "$pid" --name '^mz4_ao_poweron_safe$' | head -n1) ||
    fail "no form appeared"
  xdotool windowactivate --sync "$form" 2>/dev/null || true
  read -r _ _ width height < <(xdotool getwindowgeometry --shell "$form" | awk -F= '
    /WIDTH/ {w=$2} /HEIGHT/ {h=$2} END {print 0, 0, w, h}')
}
small_stack=()

type_into() {
  click "$1"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 15 -- "$2"
}

# Clicks into the field, which takes the focus.
text_of() {
  click "$1"
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.2
  xclip -o -selection clipboard 2>/dev/null || true
}

# wait_box CAPTION TEXT OWNERSHIP: the open box with this caption, owned by the form (the window
# manager's transient-for hint) or ownerless. A Qt box shows its text to no X tool: the form's
# own tests read it.
wait_box() {
  local box="" owner
  for _ in $(seq 50); do
    box=$(boxes "^$1\$" | head -n1)
    [[ -n "$box" ]] && break
    sleep 0.1
  done
  [[ -n "$box" ]] || fail "no box '$1'"
  owner=ownerless
  xprop -id "$box" WM_TRANSIENT_FOR 2>/dev/null | grep -qi "$(printf '0x%x' "$form")\$" && owner=owned
  [[ "$owner" == "$3" ]] || fail "box '$1' is $owner, expected $3"
  echo "$box"
}

# Clicks the box's OK button, which stands at its bottom right, whichever window is active.
close_box_by_click() {
  local box=$1 bw bh
  eval "$(xdotool getwindowgeometry --shell "$box" | grep -E '^(WIDTH|HEIGHT)=')"
  bw=$WIDTH bh=$HEIGHT
  xdotool mousemove --window "$box" $((bw - 50)) $((bh - 25)) click 1
  wait_closed "$box"
}

take_screenshot() {
  [[ -z "$screenshot" ]] || import -frame -window "$form" "$screenshot"
}

no_files_left() {
  local leftovers
  leftovers=$(find "$work/home" -mindepth 1 -not -path '*/.cache/fontconfig*' | head)
  [[ -z "$leftovers" ]] || fail "the program left files: $leftovers"
}

# Boxes beside the form: far more than nested box loops once fitted on a 1 MiB stack. Without
# the window manager, which takes minutes to frame hundreds of windows; the keyboard goes where
# xdotool puts the focus.
toolkit_scenarios() {
  kill "$wm"
  wait "$wm" 2>/dev/null || true
  small_stack=(bash -c 'ulimit -s 1024 && exec "$@"' small-stack)
  start_program
  small_stack=()
  focus_form() { xdotool windowfocus --sync "$form"; }
  focus_form
  # Slot 5 answers the power-on read with its notice box.
  type_into slot "5"
  type_into channel "9"
  # shellcheck disable=SC2046
  xdotool mousemove --window "$form" $(point read_poweron)
  local wanted=600 count=0
  for _ in $(seq 20); do
    xdotool click --repeat 100 --delay 25 1
    kill -0 "$pid" 2>/dev/null || fail "the program died with some $count boxes open"
    count=$(boxes '^Message$' | wc -l)
    ((count >= wanted)) && break
  done
  # Each box takes the keyboard as it comes: a box of another kind, from a click after all the
  # others, shows that every queued click has had its box.
  click write_ao
  wait_box mz4_ao_poweron_safe "Write AO error" ownerless >/dev/null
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
}
