#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Runs a command beside a window manager of its own, on the display it is given. Wine waits for
# a window manager to take back each window it hides; with none, every hidden form costs seconds.
# Usage: with_window_manager.sh COMMAND [ARGUMENT...]
set -euo pipefail
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=form_driver.sh
source "$(dirname "$0")/form_driver.sh"
start_window_manager
"$@"
