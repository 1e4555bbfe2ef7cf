#!/usr/bin/env bash
# The Windows Installer package under Wine, as a user without administrator rights meets it:
# installed per user with msiexec, the Start-menu entry starting the form, an upgrade from the
# previous version keeping a ZUBSDK.dll the user put there, the PATH entry when asked, and an
# uninstall that takes back what it installed and leaves the user's DLL and rack.
# Usage: msi_test.sh PACKAGE PREVIOUS_PACKAGE STAND_IN_DLL WORK_DIR WINE_LAUNCHER...
set -uo pipefail
package=$1 previous=$2 stand_in=$3 work=$4
shift 4
wine=("$@")
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
wine_path() { "${wine[@]}" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
step=0
msiexec() {  # msiexec ARGS...: quiet, with a log of its own; fails the test unless it succeeds
  local log=$work/msiexec-$((++step)).log
  "${wine[@]}" msiexec "$@" /qn /l*v "$(wine_path "$log")" >/dev/null 2>&1 ||
    fail "msiexec $*: exit $?; $(tail -n 20 "$log" 2>/dev/null | tr -d '\r')"
}
unset ZUBSIM_RACK  # the rack in its own place, which an uninstall must leave
local_app_data=$("${wine[@]}" cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
folder=$("${wine[@]}" winepath -u "$local_app_data\\Programs\\mz4_ao_poweron_safe" 2>/dev/null | tr -d '\r')
start_menu=$("${wine[@]}" winepath -u "$("${wine[@]}" cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs" 2>/dev/null | tr -d '\r')
[[ -n "$folder" && -n "$start_menu" ]] || fail "no user folders in the prefix"
# Where Apps & Features reads its entries, in both registry views (a 32-bit package's lies in
# the 32-bit one).
uninstall_keys=('HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
  'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall'
  'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall')
# What an earlier run left installed goes first, by its product code.
for uninstall_key in "${uninstall_keys[@]}"; do
  for key in $("${wine[@]}" reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | grep -o '{[-0-9A-F]*}$'); do
    if "${wine[@]}" reg query "$uninstall_key\\$key" /v DisplayName 2>/dev/null | grep -q 'mz4_ao_poweron_safe'; then
      "${wine[@]}" msiexec /x "$key" /qn >/dev/null 2>&1
    fi
  done
done
rm -rf "$folder"
shipped=(mz4_ao_poweron_safe.exe mz4ao.exe zubsim.exe ZUBSDK.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
installed() {  # installed VERSION: one entry for the product, of that version
  local entries
  entries=$(for key in "${uninstall_keys[@]}"; do "${wine[@]}" reg query "$key" /s 2>/dev/null; done)
  entries=$(tr -d '\r' <<<"$entries")
  [[ $(grep -c 'DisplayName *REG_SZ *mz4_ao_poweron_safe$' <<<"$entries") -eq 1 ]] ||
    fail "not one entry in Apps & Features: $(grep DisplayName <<<"$entries")"
  grep -q "DisplayVersion *REG_SZ *$1\$" <<<"$entries" || fail "the entry is not of version $1"
  grep -Eq 'Publisher *REG_SZ *.+' <<<"$entries" || fail "the entry names no publisher"
}
user_path() { "${wine[@]}" reg query 'HKCU\Environment' /v PATH 2>/dev/null | tr -d '\r'; }

# The previous version without the simulated rack; then the maker's DLL, as the user copies it.
msiexec /i "$(wine_path "$previous")" ADDLOCAL=Programs
installed 0.9.0.1
[[ ! -e "$folder/ZUBSDK.dll" ]] || fail "the simulated rack was installed though left out"
cp "$stand_in" "$folder/ZUBSDK.dll"
# The upgrade: the new files, one entry, the user's DLL untouched. Windows carries the features
# chosen over to the new version; Wine's msiexec does not, so they are named as Windows would
# preselect them.
msiexec /i "$(wine_path "$package")" ADDLOCAL=Programs
installed 1.0.0.1
for file in "${shipped[@]}"; do [[ -f "$folder/$file" ]] || fail "$file not installed"; done
cmp -s "$stand_in" "$folder/ZUBSDK.dll" || fail "the upgrade replaced the user's ZUBSDK.dll"
[[ -f "$start_menu/mz4_ao_poweron_safe.lnk" ]] || fail "no Start-menu entry"
[[ "$("${wine[@]}" "$folder/mz4ao.exe" --version | tr -d '\r')" == *'ZUBSDK.dll (not the simulated rack)' ]] ||
  fail "mz4ao does not run on the user's DLL"
# The Start-menu entry starts the form.
"${wine[@]}" start "$(wine_path "$start_menu/mz4_ao_poweron_safe.lnk")" >/dev/null 2>&1 ||
  fail "the Start-menu entry cannot be started"
# Wine lists no processes; taking the form down shows it was up.
for ((tries = 0; tries < 100; tries++)); do
  "${wine[@]}" taskkill /f /im mz4_ao_poweron_safe.exe >/dev/null 2>&1 && break
  sleep 0.2
done
((tries < 100)) || fail "the form did not start from the Start-menu entry"
# Uninstalled: its files and entry gone, the user's DLL and rack kept.
msiexec /x "$(wine_path "$package")"
for file in "${shipped[@]}"; do [[ ! -e "$folder/$file" ]] || fail "$file left after the uninstall"; done
[[ ! -e "$start_menu/mz4_ao_poweron_safe.lnk" ]] || fail "the Start-menu entry left after the uninstall"
cmp -s "$stand_in" "$folder/ZUBSDK.dll" || fail "the uninstall took the user's ZUBSDK.dll"
rm -rf "$folder"

# Everything, with the PATH entry: the simulated rack runs; the entry goes with the package.
msiexec /i "$(wine_path "$package")" ADDLOCAL=ALL
[[ "$("${wine[@]}" "$folder/mz4ao.exe" --version | tr -d '\r')" == *'ZUBSDK.dll (the simulated rack)' ]] ||
  fail "the simulated rack is not what mz4ao runs on"
[[ "$(user_path)" == *"$local_app_data\\Programs\\mz4_ao_poweron_safe"* ]] ||
  fail "the folder is not on the user's PATH: $(user_path)"
"${wine[@]}" "$folder/mz4ao.exe" write-ao --slot 1 --total-channels 8 --channel 1 --value 2.5 >/dev/null 2>&1 ||
  fail "mz4ao cannot write to the simulated rack"
rack=$("${wine[@]}" winepath -u "$local_app_data\\mz4_ao_poweron_safe\\rack.toml" 2>/dev/null | tr -d '\r')
[[ -f "$rack" ]] || fail "no rack at $rack"
msiexec /x "$(wine_path "$package")"
[[ -f "$rack" ]] || fail "the uninstall took the user's rack"
[[ ! -e "$folder" ]] || fail "the folder is left after the uninstall: $(ls -A "$folder")"
[[ "$(user_path)" != *"mz4_ao_poweron_safe"* ]] || fail "the PATH entry is left: $(user_path)"
echo "msi_test: every check passed"
