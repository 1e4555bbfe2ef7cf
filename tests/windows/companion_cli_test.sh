#!/usr/bin/env bash
# mz4ao.exe as a script on Windows sees it, under Wine: the bytes on each stream and the
# exit statuses, no display needed, ZUBSDK.dll found beside the program, the benchmark's
# floor printing the same, and the installed folder working by itself.
# Usage: companion_cli_test.sh MZ4AO FLOOR STAND_IN_DLL BUILD_DIR WINE_LAUNCHER...
set -euo pipefail
mz4ao=$1 floor=$2 stand_in=$3 build=$4
shift 4
wine=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ZUBSIM_RACK=$scratch/rack.toml  # a rack of the test's own
fail() { echo "FAIL: $*" >&2; exit 1; }

# run PROGRAM ARGS...: sets status, and the files out and err hold the bytes written.
run() {
  status=0
  "${wine[@]}" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
}
# expect STATUS OUT ERR: byte for byte, after run.
expect() {
  printf '%s' "$2" >"$scratch/want-out"
  printf '%s' "$3" >"$scratch/want-err"
  [[ $status -eq $1 ]] && cmp -s "$scratch/out" "$scratch/want-out" &&
    cmp -s "$scratch/err" "$scratch/want-err" ||
    fail "expected status $1, out $(od -c "$scratch/want-out"), err $(od -c "$scratch/want-err");" \
      "got status $status, out $(od -c "$scratch/out"), err $(od -c "$scratch/err")"
}

# No display: a console program. Lines end as written, in LF; no text-mode CR.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "${wine[@]}" "$mz4ao" read-ao >"$scratch/out" 2>"$scratch/err" ||
  status=$?
expect 0 $'Read AO: 0.0000\n' ""

run "$mz4ao" read-ao --channel 3-4
expect 1 $'slot 3 channel 3: Read AO: 0.0000\n' $'mz4ao: slot 3 channel 4: Read AO error\n'

# The trace lines end in exactly CR LF.
run "$mz4ao" read-poweron --slot 5
out=$(od -An -c "$scratch/out" | tr -s ' \n' ' ')
[[ $status -eq 1 && "$out" == *' \r \n $ 0 0 M \r \n ! 0 0 Q B 4 8 2 \r \n ' &&
  $(grep -c $'\r\r' "$scratch/out") -eq 0 ]] || fail "QB482 trace: $out"

run "$mz4ao" frobnicate
[[ $status -eq 2 && ! -s "$scratch/out" ]] && grep -q "^mz4ao: unknown command 'frobnicate'$" \
  "$scratch/err" || fail "usage error: status $status, err $(cat "$scratch/err")"
run "$mz4ao" --version
out=$(cat "$scratch/out")
[[ $status -eq 0 && "$out" == $'mz4ao 1.0.0.1\nI/O library: '*'\bin\ZUBSDK.dll (the simulated rack)' &&
  $(grep -c $'\r' "$scratch/out") -eq 0 ]] || fail "--version: status $status, out '$out'"
# Option texts arrive whole, whatever the ANSI code page: the refusal quotes them in UTF-8.
run "$mz4ao" write-ao --value 'π≈3,14'
expect 1 "" $'mz4ao: "\u03c0\u22483,14" is not a valid AO value. Type a decimal number such as 3.5 or -10.\n'

# The same program, copied beside the stand-in ZUBSDK.dll, reads the stand-in.
mkdir "$scratch/swap"
cp "$mz4ao" "$stand_in" "$scratch/swap/"
run "$scratch/swap/$(basename "$mz4ao")" read-ao
expect 0 $'Read AO: 42.0000\n' ""
run "$scratch/swap/$(basename "$mz4ao")" --version
out=$(cat "$scratch/out")
[[ $status -eq 0 && "$out" == *'\swap\ZUBSDK.dll (not the simulated rack)' ]] ||
  fail "--version beside the stand-in: status $status, out '$out'"

# The benchmark's floor does the same work and prints the same lines (in its text mode).
for args in "read-ao|" "read-ao --slot 1 --channel 0-7 --total-channels 8|1 0 7 8"; do
  ours=$("${wine[@]}" "$mz4ao" ${args%|*} 2>&1) || true
  floors=$("${wine[@]}" "$floor" ${args#*|} 2>&1 | tr -d '\r') || true
  [[ "$ours" == "$floors" ]] || fail "floor differs for ${args%|*}: mz4ao '$ours', floor '$floors'"
done

# Installed into a folder of its own, it runs there with the simulated ZUBSDK.dll.
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
[[ -f "$prefix/mz4ao.exe" && -f "$prefix/ZUBSDK.dll" ]] || fail "installed: $(ls "$prefix")"
run "$prefix/mz4ao.exe" read-safe
expect 0 $'Read Safe ValueAO: 0.0000\n' ""
echo "companion_cli_test: every check passed"
