#!/usr/bin/env bash
# Runs a command with a scratch home of its own, on a private D-Bus session bus, so that nothing
# it starts writes into the user's home: without a bus Qt's D-Bus autolaunch writes ~/.dbus, and
# the window manager and the accessibility bus keep caches there. The home goes when it ends.
# Usage: private_session.sh COMMAND [ARGUMENT...]
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
status=0
PRIVATE_SESSION=1 HOME="$home" XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
  dbus-run-session -- "$@" || status=$?
exit "$status"
