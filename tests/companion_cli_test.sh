#!/usr/bin/env bash
# mz4ao as a shell script sees it: streams and exit statuses, no display, the library found by
# name, the benchmark's floor doing the same work, the installed program and its man page.
# Usage: companion_cli_test.sh MZ4AO FLOOR SWAP_DIR BUILD_DIR MAN_PAGE
set -euo pipefail
mz4ao=$1 floor=$2 swap=$3 build=$4 manpage=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch ZUBSIM_RACK=$scratch/rack.toml
fail() { echo "FAIL: $*" >&2; exit 1; }

# run ARGS...: sets status, out and err.
run() {
  status=0
  "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  out=$(cat "$scratch/out") err=$(cat "$scratch/err")
}
expect() {  # expect STATUS OUT ERR, after run
  [[ $status -eq $1 && "$out" == "$2" && "$err" == "$3" ]] ||
    fail "expected status $1, out '$2', err '$3'; got status $status, out '$out', err '$err'"
}

# No display and no GUI toolkit.
run env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR "$mz4ao" read-ao
expect 0 "Read AO: 0.0000" ""
! ldd "$mz4ao" | grep -i 'libqt' || fail "mz4ao links a GUI toolkit"

# Results on standard output, errors on standard error, one line per run.
run "$mz4ao" read-ao --channel 3-4
expect 1 "slot 3 channel 3: Read AO: 0.0000" "mz4ao: slot 3 channel 4: Read AO error"
run "$mz4ao" read-poweron --slot 5
[[ $status -eq 1 && "$out" == *'$00M'$'\r\n''!00QB482'$'\r' ]] || fail "QB482 trace: '$out'"
[[ "$err" == "mz4ao: Your module is QB482(W). The module do not support Read_AO_Power_On function" ]] ||
  fail "QB482 notice: '$err'"
run "$mz4ao" frobnicate --slot 3
[[ $status -eq 2 && -z "$out" && "$err" == "mz4ao: unknown command 'frobnicate'"$'\n'Usage:* ]] ||
  fail "usage error: status $status, out '$out', err '$err'"
run "$mz4ao" --version
expect 0 "mz4ao 1.0.0.1"$'\n'"I/O library: $(realpath "$build/simulator/libzubsdk.so.1") (the simulated rack)" ""
# A result that cannot be written is a failure, not a success.
status=0
"$mz4ao" read-ao >/dev/full 2>"$scratch/err" || status=$?
[[ $status -eq 1 && "$(cat "$scratch/err")" == "mz4ao: cannot write standard output" ]] ||
  fail "read-ao into a full disk: status $status, err '$(cat "$scratch/err")'"

# Module memory kept from one run to the next by the shared rack: a bulk write of safe values
# over slot 3, read back by later runs.
run "$mz4ao" write-safe --slot 3 --channel 0-3 --value 2.5
expect 0 "" ""
run "$mz4ao" write-safe --channel 1,3 --value -1.25
expect 0 "" ""
run "$mz4ao" read-safe --slot 3 --channel 0-3
expect 0 "slot 3 channel 0: Read Safe ValueAO: 2.5000
slot 3 channel 1: Read Safe ValueAO: -1.2500
slot 3 channel 2: Read Safe ValueAO: 2.5000
slot 3 channel 3: Read Safe ValueAO: -1.2500" ""
run "$mz4ao" write-safe --slot 3 --channel 0-3 --value 0.0
expect 0 "" ""
run "$mz4ao" read-safe --slot 3 --channel 0-3
expect 0 "slot 3 channel 0: Read Safe ValueAO: 0.0000
slot 3 channel 1: Read Safe ValueAO: 0.0000
slot 3 channel 2: Read Safe ValueAO: 0.0000
slot 3 channel 3: Read Safe ValueAO: 0.0000" ""

# A watchdog round trip between runs; turned off again before it could trip.
run "$mz4ao" config-wdt --slot 1,3,5 --timeout 40
expect 0 "" ""
run "$mz4ao" get-wdt-config --slot 1,3,5
expect 0 "slot 1: 40
slot 3: 40
slot 5: 40" ""
run "$mz4ao" config-wdt --slot 1,3,5 --timeout 0
expect 0 "" ""

# A refused value writes nothing, and a decimal-comma locale changes no number.
run env LC_ALL=de_DE.UTF-8 "$mz4ao" write-safe --value 1.5
expect 0 "" ""
run env LC_ALL=de_DE.UTF-8 "$mz4ao" write-safe --value 2,5
expect 1 "" 'mz4ao: "2,5" is not a valid AO value. Type a decimal number such as 3.5 or -10.'
run env LC_ALL=de_DE.UTF-8 "$mz4ao" read-safe
expect 0 "Read Safe ValueAO: 1.5000" ""

# A library first on LD_LIBRARY_PATH takes the simulated rack's place.
run env LD_LIBRARY_PATH="$swap" "$mz4ao" read-ao
expect 0 "Read AO: 42.0000" ""

# The benchmark's floor does the same work and prints the same.
for args in "read-ao|" "read-ao --slot 1 --channel 0-7 --total-channels 8|1 0 7 8"; do
  [[ "$("$mz4ao" ${args%|*})" == "$("$floor" ${args#*|})" ]] || fail "floor differs for ${args%|*}"
done

# Installed: the program, its man page, and the installed library found by itself.
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
[[ -x "$prefix/bin/mz4ao" && -f "$prefix/share/man/man1/mz4ao.1" ]] || fail "mz4ao not installed"
resolved=$(ldd "$prefix/bin/mz4ao" | awk '$1 == "libzubsdk.so.1" {print $3}')
[[ -n "$resolved" && "$(realpath "$resolved")" == "$(realpath "$prefix"/lib/*/mz4_ao_poweron_safe/libzubsdk.so.1)" ]] ||
  fail "installed mz4ao loads libzubsdk from ${resolved:-nowhere}"
# The same rack as the build's program: it reads what that one wrote.
run "$prefix/bin/mz4ao" read-safe
expect 0 "Read Safe ValueAO: 1.5000" ""

# The man page is clean roff and documents every command the program knows.
warnings=$(groff -man -ww -z "$manpage" 2>&1) || true
[[ -z "$warnings" ]] || fail "man page: $warnings"
page=$(groff -man -Tascii -P-cbou "$manpage" 2>/dev/null)
for command in $("$mz4ao" --help | awk '/^Commands:/ {on = 1; next} /^$/ {on = 0} on {print $1}'); do
  grep -Eq -- "^ {7}$command( |$)" <<<"$page" || fail "the man page does not document $command"
done
echo "companion_cli_test: every check passed"
