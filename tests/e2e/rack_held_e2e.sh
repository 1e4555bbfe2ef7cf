#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The form while another program holds the rack (one stopped inside a call): a button pressed
# then shows its operation's error box within the rack's bound of 2 s, the form never freezes
# for longer, and the library says why once. Usage: rack_held_e2e.sh PROGRAM, under xvfb-run.
set -euo pipefail
if [[ -z "${PRIVATE_SESSION:-}" ]]; then
  exec bash "$(dirname "$0")/private_session.sh" bash "$0" "$@"
fi
program=$1
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=form_driver.sh
source "$(dirname "$0")/form_driver.sh"
mkdir -m 700 "$work/rack"
export ZUBSIM_RACK=$work/rack/rack.toml
start_window_manager

"$program" >"$work/stdout" 2>"$work/stderr" &
pid=$!
form=$(timeout 10 xdotool search --sync --onlyvisible --pid "$pid" --name '^mz4_ao_poweron_safe$' |
  head -n1) || fail "no form appeared"
eval "$(xdotool getwindowgeometry --shell "$form" | grep -E '^(WIDTH|HEIGHT)=')"
# shellcheck disable=SC2153  # WIDTH and HEIGHT come from the eval above
width=$WIDTH height=$HEIGHT

# Every box bears the program's title, as the form does.
error_box() { xdotool search --onlyvisible --name '^mz4_ao_poweron_safe$' | grep -vx "$form" | head -n1; }

exec {held}>"$ZUBSIM_RACK.lock"
flock "$held"
start=$(date +%s%N)
click read_ao
box=""
for _ in $(seq 60); do
  box=$(error_box || true)
  [[ -n "$box" ]] && break
  sleep 0.1
done
took=$((($(date +%s%N) - start) / 1000000))
[[ -n "$box" ]] || fail "no error box within 6 s while the rack was held"
((took < 3500)) || fail "the error box took $took ms; the bound is 2000 ms"
grep -q "rack.toml.lock: the rack has been held by another program for 2000 ms" "$work/stderr" ||
  fail "the library did not say why"
close_box_by_key "$box"

# Free again: the same button works, without a box.
exec {held}>&-
click read_ao
sleep 1
[[ -z "$(error_box || true)" ]] || fail "Read AO failed once the rack was free"
[[ $(grep -c "^libzubsdk:" "$work/stderr") -eq 1 ]] || fail "said more than once"
end_with_escape
echo "rack_held_e2e: the error box came after $took ms"
