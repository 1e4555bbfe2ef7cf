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
  if ! [[ $status -eq $1 ]] || ! cmp -s "$scratch/out" "$scratch/want-out" ||
    ! cmp -s "$scratch/err" "$scratch/want-err"; then
    fail "expected status $1, out $(od -c "$scratch/want-out"), err $(od -c "$scratch/want-err");" \
      "got status $status, out $(od -c "$scratch/out"), err $(od -c "$scratch/err")"
  fi
}

# No display: a console program. Lines end in CR LF, as Windows text does; never CR CR LF.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "${wine[@]}" "$mz4ao" read-ao >"$scratch/out" 2>"$scratch/err" ||
  status=$?
expect 0 $'slot 3 channel 1: Read AO: 0.0000\r\n' ""

run "$mz4ao" read-ao --channel 3:4
expect 1 $'slot 3 channel 3: Read AO: 0.0000\r\n' $'mz4ao: slot 3 channel 4: Read AO error (zub_ReadAO returned 0)\r\n'

# The trace lines, on standard error, end in exactly CR LF.
run "$mz4ao" read-poweron --slot 5
err=$(od -An -c "$scratch/err" | tr -s ' \n' ' ')
[[ $status -eq 1 && ! -s "$scratch/out" && "$err" == *' \r \n $ 0 0 M \r \n ! 0 0 Q B 4 8 2 \r \n m z 4 a o : '* &&
  $(grep -c $'\r\r' "$scratch/err") -eq 0 ]] || fail "QB482 trace: $err"

# Usage errors: the same strict rules, said the same way, and nothing called.
# shellcheck disable=SC2086,SC2089,SC2090  # each case's words are split as a command line's
for args in "frobnicate|unknown command \"frobnicate\"" \
  "read-ao --channel 0..3|--channel: \"0..3\" is not a whole decimal number" \
  "read-ao --slot 8|--slot: \"8\" is out of range: slots are 1 to 7" \
  "read-ao --t 3|option '--t' is ambiguous: --total-channels, --timeout, --tolerance" \
  "read-ao --value 9|read-ao does not read --value" \
  "write-ao --value 1|write-ao changes the module, so every field it reads must be given: missing --slot, --total-channels, --channel"; do
  run "$mz4ao" ${args%|*}
  [[ $status -eq 2 && ! -s "$scratch/out" && "$(head -n 1 "$scratch/err")" == "mz4ao: ${args#*|}"$'\r' ]] ||
    fail "usage error for ${args%|*}: status $status, err $(cat "$scratch/err")"
done
run "$mz4ao" --version
out=$(cat "$scratch/out")
[[ $status -eq 0 && "$out" == $'mz4ao 1.0.0.1\r\nI/O library: '*'\bin\ZUBSDK.dll (the simulated rack)'$'\r' ]] ||
  fail "--version: status $status, out '$out'"
# Option texts arrive whole, whatever the ANSI code page: the refusal quotes them in UTF-8.
run "$mz4ao" write-ao --slot 3 --total-channels 4 --channel 1 --value 'π≈3,14'
[[ $status -eq 2 && "$(head -n 1 "$scratch/err")" == $'mz4ao: "\u03c0\u22483,14" is not a valid AO value. Type a decimal number such as 3.5 or -10.\r' ]] ||
  fail "refused value: $(cat "$scratch/err")"

# An option given twice, or one where an argument belongs, is refused before any call.
run "$mz4ao" write-ao --slot 3 --total-channels 4 --channel 1 --value 1 --log --dry-run
[[ $status -eq 2 && "$(head -n 1 "$scratch/err")" == "mz4ao: --log needs a file name, not the option '--dry-run'"$'\r' ]] ||
  fail "--log --dry-run: status $status, $(cat "$scratch/err")"
run "$mz4ao" write-ao --slot 3 --total-channels 4 --channel 1 --channel 2 --value 1
[[ $status -eq 2 && "$(head -n 1 "$scratch/err")" == "mz4ao: --channel is given twice"$'\r' ]] ||
  fail "--channel twice: status $status, $(cat "$scratch/err")"

# JSON and CSV lines, as Python's parsers read them; the record beside them, with the DLL's path.
record="Z:${scratch//\//\\}\\record.csv"  # Wine's drive Z: is the Unix root
run "$mz4ao" read-ao --channel 0,4 --format json --log "$record"
python3 - "$scratch/out" <<'PY' || fail "json: $(cat "$scratch/out")"
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
assert [(r["channel"], r["value"], r["result"], r["call"]) for r in rows] == [(0, 0.0, "ok", ""), (4, None, "failed", "zub_ReadAO")], rows
PY
run "$mz4ao" write-safe --slot 3 --total-channels 4 --channel 2 --value -1.5 --format csv --log "$record"
python3 - "$scratch/out" <<'PY' || fail "csv: $(cat "$scratch/out")"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
assert [(r["command"], r["channel"], r["value"], r["result"], r["total_channels"]) for r in rows] == [("write-safe", "2", "-1.5", "ok", "4")], rows
PY
python3 - "$scratch/record.csv" <<'PY' || fail "record: $(cat "$scratch/record.csv")"
import csv, re, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
assert [(r["command"], r["channel"], r["result"]) for r in rows] == [
    ("read-ao", "0", "ok"), ("read-ao", "4", "failed"), ("write-safe", "2", "begun"),
    ("write-safe", "2", "ok")], rows
for r in rows:
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", r["time"]), r["time"]
    assert r["library"].upper().endswith("\\ZUBSDK.DLL") and r["user"] and r["host"], r
PY

# A backup of slot 3's safe values as a plan on a Windows path, compared and restored; writes
# read back; a watch of two rounds.
plan="Z:${scratch//\//\\}\\slot3.csv"
run "$mz4ao" write-safe --slot 3 --total-channels 4 --channel 0-3 --value 1.25 --verify
expect 0 "" ""
run "$mz4ao" read-safe --slot 3 --total-channels 4 --channel 0-3 --format plan
cp "$scratch/out" "$scratch/slot3.csv"
[[ $status -eq 0 && "$(sed -n 5p "$scratch/slot3.csv")" == "write-safe,3,3,1.25,,4"$'\r' ]] ||
  fail "backup: $(cat "$scratch/slot3.csv")"
run "$mz4ao" write-safe --slot 3 --total-channels 4 --channel 1 --value 0
run "$mz4ao" compare "$plan"
expect 1 $'slot 3 channel 1: write-safe: plan 1.2500, module holds 0.0000\r\n' \
  "mz4ao: compared 4 of 4 rows of $plan: 1 differ; 0 failed"$'\r\n'
run "$mz4ao" apply "$plan"
expect 0 "" "mz4ao: applied 4 of 4 rows of $plan, each read back; 0 failed"$'\r\n'
run "$mz4ao" compare "$plan"
[[ $status -eq 0 ]] || fail "compare after the restore: $(cat "$scratch/err")"
run "$mz4ao" get-wdt-config --slot 1 --watch 0.1 --count 2 --format csv
[[ $status -eq 0 && $(wc -l <"$scratch/out") -eq 3 ]] || fail "watch: $(cat "$scratch/out")"
run "$mz4ao" write-safe --slot 3 --total-channels 4 --channel 0-3 --value 0  # as it was

# The same program, copied beside the stand-in ZUBSDK.dll, reads the stand-in.
mkdir "$scratch/swap"
cp "$mz4ao" "$stand_in" "$scratch/swap/"
run "$scratch/swap/$(basename "$mz4ao")" read-ao
expect 0 $'slot 3 channel 1: Read AO: 42.0000\r\n' ""
run "$scratch/swap/$(basename "$mz4ao")" --version
out=$(tr -d '\r' <"$scratch/out")
[[ $status -eq 0 && "$out" == *'\swap\ZUBSDK.dll (not the simulated rack)' ]] ||
  fail "--version beside the stand-in: status $status, out '$out'"

# Without ZUBSDK.dll beside it, the program takes none from the working folder or PATH: it
# says so, and check-library names the file it looked for.
mkdir "$scratch/alone"
cp "$mz4ao" "$scratch/alone/"
cd "$scratch/swap"
run "$scratch/alone/$(basename "$mz4ao")" read-ao
[[ $status -eq 1 && ! -s "$scratch/out" && "$(cat "$scratch/err")" == "mz4ao: cannot use the I/O library "*'\alone\ZUBSDK.dll: not found beside this program; '*$'\r' ]] ||
  fail "no DLL beside it: status $status, $(cat "$scratch/err")"
run "$scratch/alone/$(basename "$mz4ao")" check-library
cd - >/dev/null
[[ $status -eq 1 && "$(tr -d '\r' <"$scratch/err")" == *'\alone\ZUBSDK.dll: not found' ]] ||
  fail "check-library without a DLL beside it: status $status, $(cat "$scratch/err")"
run "$scratch/swap/$(basename "$mz4ao")" check-library
[[ ! -s "$scratch/err" ]] || fail "a warning with the DLL beside the program: $(cat "$scratch/err")"

# The simulated library's message holds the system's reason as UTF-8 in any language: in
# French a lock file that is a folder is "Accès refusé", whose accents the ANSI code page gives
# as other bytes.
mkdir -p "$scratch/fr/rack.toml.port"
status=0
ZUBSIM_RACK=$scratch/fr/rack.toml LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 "${wine[@]}" "$mz4ao" read-ao \
  >"$scratch/out" 2>"$scratch/err" || status=$?
if [[ $status -ne 1 ]] || ! grep -q '^libzubsdk: ' "$scratch/err" ||
  ! iconv -f UTF-8 -t UTF-8 "$scratch/err" >/dev/null 2>&1; then
  fail "the library's reason in French: status $status, err $(od -c "$scratch/err" | head -n 8)"
fi

# /? asks for the help, as Windows programs take it.
run "$mz4ao" --help
cp "$scratch/out" "$scratch/help"
run "$mz4ao" '/?'
if [[ $status -ne 0 ]] || ! cmp -s "$scratch/out" "$scratch/help"; then
  fail "/?: status $status, out $(head -n 2 "$scratch/out")"
fi
# zubsim beside it takes it after its command too.
run "$(dirname "$mz4ao")/zubsim.exe" show '/?'
[[ $status -eq 0 && "$(head -n 1 "$scratch/out")" == "Usage: zubsim "* ]] ||
  fail "zubsim show /?: status $status, out $(head -n 2 "$scratch/out"), err $(cat "$scratch/err")"
# csv and the record end their lines in CR LF too.
if grep -qv $'\r$' "$scratch/record.csv"; then
  fail "the record's lines: $(od -c "$scratch/record.csv" | head -n 3)"
fi

# The benchmark's floor does the same work and prints the same lines (in its text mode).
# shellcheck disable=SC2086  # each case's words are split as a command line's
for args in "read-ao|" "read-ao --slot 1 --channel 0-7 --total-channels 8|1 0 7 8"; do
  ours=$("${wine[@]}" "$mz4ao" ${args%|*} 2>&1 | tr -d '\r') || true
  floors=$("${wine[@]}" "$floor" ${args#*|} 2>&1 | tr -d '\r') || true
  [[ "$ours" == "$floors" ]] || fail "floor differs for ${args%|*}: mz4ao '$ours', floor '$floors'"
done

# Installed into a folder of its own, it runs there with the simulated ZUBSDK.dll.
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
[[ -f "$prefix/mz4ao.exe" && -f "$prefix/ZUBSDK.dll" ]] || fail "installed: $(ls "$prefix")"
run "$prefix/mz4ao.exe" read-safe
expect 0 $'slot 3 channel 1: Read Safe ValueAO: 0.0000\r\n' ""
echo "companion_cli_test: every check passed"
