#!/usr/bin/env bash
# The form's fields as a screen reader reads them, and the result it hears announced after Read
# AO, over AT-SPI, on a private session bus.
# Usage: atspi_test.sh PROGRAM. Run it under xvfb-run, or with DISPLAY set to a server of its own.
set -euo pipefail

# On a session bus of its own, from which the accessibility bus is started.
if [[ -z "${PRIVATE_SESSION:-}" ]]; then
  exec bash "$(dirname "$0")/private_session.sh" bash "$0" "$@"
fi

program=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/home"
# A rack of the test's own, outside the home the program must leave empty.
export ZUBSIM_RACK="$work/rack.toml"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$program" >"$work/stdout" 2>"$work/stderr" &
pid=$!
status=0
# Debian's own Python, which the python3-pyatspi package serves.
/usr/bin/python3 "$here/atspi_names.py" "$pid" || status=$?
((status != 0)) || /usr/bin/python3 "$here/atspi_announce.py" "$pid" || status=$?
if ((status != 0)); then
  echo "--- the program's standard error:" >&2
  cat "$work/stderr" >&2
  exit "$status"
fi
leftovers=$(find "$work/home" -mindepth 1 -not -path '*/.cache/fontconfig*' | head)
[[ -z "$leftovers" ]] || { echo "FAIL: the program left files: $leftovers" >&2; exit 1; }
