#!/usr/bin/env bash
# dpi_layout_test.sh FORM_TEST WINE_LAUNCHER...: the form test's layout case again at 144 and
# 192 dpi, set as Windows users set it, through Wine's LogPixels; 96 dpi is the normal run's.
# LogPixels is read as a process starts, so each run is a process of its own; the prefix is
# left at 96 dpi. Run it under xvfb-run, holding Wine's desktop for itself.
set -euo pipefail
form_test=$1
shift
wine=("$@")
set_dpi() {
  "${wine[@]}" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
}
trap 'set_dpi 96' EXIT
for dpi in 144 192; do
  set_dpi "$dpi"
  echo "at $dpi dpi:"
  ZUB_EXPECTED_DPI=$dpi bash "$(dirname "$0")/../e2e/with_window_manager.sh" "${wine[@]}" \
    "$form_test" --gtest_filter='Win32FormTest.EveryControlLiesAtItsDialogUnitsInsideTheClientAreaAtTheDisplaysDpi'
done
