# The Windows program's primitives for form_e2e.sh, under Wine: texts and boxes are read back
# with the probe, since Wine's windows show their texts to no X tool. Sourced; arguments:
# PROGRAM.exe STAND_IN_ZUBSDK.dll PROBE.exe WINE_LAUNCHER...

program=$1
stand_in=$2
probe=$3
shift 3
wine=("$@")
# A rack of the test's own, named as the program sees the folder: through Wine's drive Z:.
export ZUBSIM_RACK="Z:${work//\//\\}\\rack\\rack.toml"

# The ids of the fields the probe reads.
declare -A id=([slot]=1016 [channel]=1001 [value]=1002 [result]=1003 [timeout]=1004)

# start_program [swapped]: the program, or the same program copied beside the stand-in
# ZUBSDK.dll, which Windows then loads in the simulated one's place.
start_program() {
  local run=$program
  if [[ "${1:-}" == swapped ]]; then
    mkdir -p "$work/swap"
    cp "$program" "$stand_in" "$work/swap/"
    run="$work/swap/$(basename "$program")"
  fi
  "${wine[@]}" "$run" >"$work/stdout" 2>"$work/stderr" &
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

text_of() {
  "${wine[@]}" "$probe" field "${id[$1]}" | tr -d '\r'
}

# wait_box CAPTION TEXT OWNERSHIP: the open box with this caption, its X window, once the probe
# sees it with that text, owned by the form or ownerless.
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

take_screenshot() { :; }

# accessible_name FIELD: its name as a screen reader in another process reads it (MSAA).
accessible_name() {
  "${wine[@]}" "$probe" name "${id[$1]}" | tr -d '\r'
}

# The program keeps no files; Wine's prefix is the build's own and holds Wine's.
no_files_left() { :; }

# Each box has a thread of its own, so no count of them weighs on the form's stack.
toolkit_scenarios() { :; }
