#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# mz4ao as a shell script sees it: streams and exit statuses, no display, the library found by
# name, the benchmark's floor doing the same work, the installed program and its man page.
# Usage: companion_cli_test.sh MZ4AO FLOOR SWAP_DIR BUILD_DIR MAN_PAGE ZUBSIM
set -euo pipefail
mz4ao=$1 floor=$2 swap=$3 build=$4 manpage=$5 zubsim=$6
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch ZUBSIM_RACK=$scratch/rack.toml
fail() { echo "FAIL: $*" >&2; exit 1; }
# The simulated library, where the build tree holds it for the run path to find.
simulated=$(realpath "$build"/lib/*/mz4_ao_poweron_safe/libzubsdk.so.1)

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
expect 0 "slot 3 channel 1: Read AO: 0.0000" ""
! ldd "$mz4ao" | grep -i 'libqt' || fail "mz4ao links a GUI toolkit"

# Results on standard output, errors on standard error, one line per run.
run "$mz4ao" read-ao --channel 3-4
expect 1 "slot 3 channel 3: Read AO: 0.0000" "mz4ao: slot 3 channel 4: Read AO error (zub_ReadAO returned 0)"
# The module query's trace goes to standard error, before the notice.
run "$mz4ao" read-poweron --slot 5
# shellcheck disable=SC2016  # $00M is the module's command, not a variable
[[ $status -eq 1 && -z "$out" && "$err" == *'$00M'$'\r\n''!00QB482'$'\r\n'"mz4ao: slot 5 channel 1: Your module is QB482(W). The module do not support Read_AO_Power_On function" ]] ||
  fail "QB482 trace and notice: out '$out', err '$err'"
run "$mz4ao" frobnicate --slot 3
[[ $status -eq 2 && -z "$out" && "$err" == 'mz4ao: unknown command "frobnicate"'$'\n'Usage:* ]] ||
  fail "usage error: status $status, out '$out', err '$err'"
run "$mz4ao" --version
expect 0 "mz4ao 1.0.0.1"$'\n'"I/O library: $simulated (the simulated rack)" ""
# A result, a help or a version that cannot be written is a failure, not a success.
for args in "read-ao" "--help" "--version"; do
  status=0
  "$mz4ao" $args >/dev/full 2>"$scratch/err" || status=$?
  [[ $status -eq 1 && "$(cat "$scratch/err")" == "mz4ao: cannot write standard output" ]] ||
    fail "$args into a full disk: status $status, err '$(cat "$scratch/err")'"
done

# Module memory kept from one run to the next by the shared rack: a bulk write of safe values
# over slot 3, read back by later runs.
slot3=(--slot 3 --total-channels 4)
run "$mz4ao" write-safe "${slot3[@]}" --channel 0-3 --value 2.5
expect 0 "" ""
run "$mz4ao" write-safe "${slot3[@]}" --channel 1,3 --value -1.25
expect 0 "" ""
run "$mz4ao" read-safe --slot 3 --channel 0-3
expect 0 "slot 3 channel 0: Read Safe ValueAO: 2.5000
slot 3 channel 1: Read Safe ValueAO: -1.2500
slot 3 channel 2: Read Safe ValueAO: 2.5000
slot 3 channel 3: Read Safe ValueAO: -1.2500" ""
run "$mz4ao" write-safe "${slot3[@]}" --channel 0:3 --value 0.0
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
expect 0 "slot 1: Get WDT Config: 40
slot 3: Get WDT Config: 40
slot 5: Get WDT Config: 40" ""
run "$mz4ao" config-wdt --slot 1,3,5 --timeout 0
expect 0 "" ""

# A refused value writes nothing, and a decimal-comma locale changes no number.
one=("${slot3[@]}" --channel 1)
run env LC_ALL=de_DE.UTF-8 "$mz4ao" write-safe "${one[@]}" --value 1.5
expect 0 "" ""
run env LC_ALL=de_DE.UTF-8 "$mz4ao" write-safe "${one[@]}" --value 2,5
[[ $status -eq 2 && "$err" == 'mz4ao: "2,5" is not a valid AO value. Type a decimal number such as 3.5 or -10.'$'\n'Usage:* ]] ||
  fail "refused value: status $status, err '$err'"
run env LC_ALL=de_DE.UTF-8 TZ=UTC "$mz4ao" read-safe --format json
out=$(sed -E 's/"time":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}\+00:00"/"time":T/' <<<"$out")
expect 0 '{"command":"read-safe","slot":3,"channel":1,"value":1.5,"timeout":null,"result":"ok","message":"Read Safe ValueAO: 1.5000","total_channels":4,"call":"","time":T}' ""

# A library first on LD_LIBRARY_PATH takes the simulated rack's place.
run env LD_LIBRARY_PATH="$swap" "$mz4ao" read-ao
expect 0 "slot 3 channel 1: Read AO: 42.0000" ""

# CSV and JSON as a script reads them, with Python's own parsers: a header row, one record per
# run, successes and failures mixed; the dry run's calls hold commas and quotes.
python_check() {  # python_check FORMAT PYTHON_EXPRESSION_OVER_ROWS ARGS...
  local format=$1 check=$2
  shift 2
  "$mz4ao" "$@" --format "$format" >"$scratch/formatted" 2>/dev/null || true
  python3 - "$scratch/formatted" "$format" "$check" <<'PY' || fail "$format: $check for $*: $(cat "$scratch/formatted")"
import csv, datetime, json, sys
path, fmt, check = sys.argv[1:]
with open(path, newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f)) if fmt == "csv" else [json.loads(line) for line in f]
sys.exit(0 if eval(check) else 1)
PY
}
python_check csv '[(r["channel"], r["value"], r["result"], r["message"]) for r in rows] == [("0", "0.0", "ok", "Read AO: 0.0000"), ("4", "", "failed", "Read AO error"), ("1", "0.0", "ok", "Read AO: 0.0000")]' \
  read-ao --channel 0,4,1
python_check json '[(r["channel"], r["value"], r["result"]) for r in rows] == [(0, 0.0, "ok"), (4, None, "failed"), (1, 0.0, "ok")] and all(type(r["slot"]) is int for r in rows)' \
  read-ao --channel 0,4,1
python_check csv 'len(rows) == 2 and rows[1]["message"] == "uart_Open(\"\"); zub_WriteAO(port, slot 3, channel 2, total channels 4, value -0.25); uart_Close(port)" and rows[1]["value"] == "-0.25"' \
  write-ao "${slot3[@]}" --channel 1:2 --value -2.5e-1 --dry-run
python_check json 'len(rows) == 1 and {k: v for k, v in rows[0].items() if k != "time"} == {"command": "get-wdt-config", "slot": 5, "channel": None, "value": None, "timeout": 0, "result": "ok", "message": "Get WDT Config: 0", "total_channels": None, "call": ""} and datetime.datetime.fromisoformat(rows[0]["time"]).utcoffset() is not None' \
  get-wdt-config --slot 5

# The commissioning record: one line per run after the header, successes and failures alike,
# each change begun by a line of its own before its call, created private, appended to and never
# truncated; one that cannot be written makes no call.
record=$scratch/commissioning.csv
run "$mz4ao" write-ao "${slot3[@]}" --channel 3,4 --value 1.25 --log "$record"
[[ $status -eq 1 && "$(stat -c %a "$record")" == 600 ]] || fail "record: status $status, mode $(stat -c %a "$record")"
run "$mz4ao" read-ao --channel 3 --log "$record"
python3 - "$record" "$simulated" "$(id -un)" "$(hostname)" <<'PY' || fail "record: $(cat "$record")"
import csv, re, sys
path, library, user, host = sys.argv[1:]
rows = list(csv.DictReader(open(path, newline="")))
begun = "about to write; without its outcome line the program ended during this write: check the module"
assert [(r["command"], r["channel"], r["value"], r["result"], r["message"]) for r in rows] == [
    ("write-ao", "3", "1.25", "begun", begun), ("write-ao", "3", "1.25", "ok", ""),
    ("write-ao", "4", "1.25", "begun", begun), ("write-ao", "4", "1.25", "failed", "Write AO error"),
    ("read-ao", "3", "1.25", "ok", "Read AO: 1.2500")], rows
for r in rows:
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", r["time"]), r["time"]
    assert (r["user"], r["host"], r["library"], r["slot"]) == (user, host, library, "3"), r
PY
for log in /dev/full "$scratch/no-such-folder/record.csv"; do
  run "$mz4ao" write-ao "${slot3[@]}" --channel 3 --value 9 --log "$log"
  [[ $status -eq 1 && "$err" == "mz4ao: cannot keep the record in $log: "* ]] || fail "record $log: status $status, err '$err'"
done
run "$mz4ao" read-ao --channel 3 -q
expect 0 "1.25" ""  # nothing was written

# A backup of a module's memory as a plan, restored from standard input onto an emptied module
# and compared equal; a plan refused at its bad row calls nothing.
run "$mz4ao" write-poweron "${slot3[@]}" --channel 0-3 --value 0.75 --verify
[[ $status -eq 0 && -z "$out" ]] || fail "verified write: status $status, err '$err'"
run "$mz4ao" read-poweron "${slot3[@]}" --channel 0-3 --format plan  # its trace on standard error
cp "$scratch/out" "$scratch/backup.csv"
[[ $status -eq 0 && "$(head -n 2 "$scratch/backup.csv")" == "command,slot,channel,value,timeout,total_channels"$'\n'"write-poweron,3,0,0.75,,4" ]] ||
  fail "backup: $(cat "$scratch/backup.csv")"
run "$mz4ao" write-poweron "${slot3[@]}" --channel 0-3 --value 0
run "$mz4ao" compare "$scratch/backup.csv"
[[ $status -eq 1 && $(wc -l <"$scratch/out") -eq 4 ]] || fail "compare before the restore: $out"
status=0
"$mz4ao" apply - --format csv <"$scratch/backup.csv" >"$scratch/out" 2>"$scratch/err" || status=$?
python3 - "$scratch/out" <<'PY' || fail "apply: $(cat "$scratch/out") $(cat "$scratch/err")"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="")))
assert [(r["command"], r["channel"], r["result"]) for r in rows] == [
    (c, str(n), "ok") for n in range(4) for c in ("write-poweron", "verify")], rows
PY
[[ $status -eq 0 && "$(tail -n 1 "$scratch/err")" == "mz4ao: applied 4 of 4 rows of standard input, each read back; 0 failed" ]] ||
  fail "apply: status $status, err $(cat "$scratch/err")"
run "$mz4ao" compare "$scratch/backup.csv"
[[ $status -eq 0 && -z "$out" ]] || fail "compare after the restore: status $status, out '$out'"
printf 'command,slot,channel,value,timeout,total_channels\nwrite-safe,3,0,1,,4\nwrite-safe,3,1,x,,4\n' >"$scratch/bad.csv"
run "$mz4ao" apply "$scratch/bad.csv"
[[ $status -eq 2 && "$err" == "mz4ao: $scratch/bad.csv, line 3, column 4 (value): \"x\" is not a valid AO value."* ]] ||
  fail "bad plan: status $status, err '$err'"
run "$mz4ao" read-safe --slot 3 --channel 0 -q
expect 0 "0.0" ""  # the bad plan's first row was not written

# Polling: each round's runs with their own time.
run "$mz4ao" read-ao --slot 3 --channel 0,1 --watch 0.1 --count 3 --format csv
python3 - "$scratch/out" <<'PY' || fail "watch: $(cat "$scratch/out")"
import csv, datetime, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="")))
times = [datetime.datetime.fromisoformat(r["time"]) for r in rows]
assert len(rows) == 6 and times == sorted(times) and (times[4] - times[0]).total_seconds() >= 0.15, rows
PY

# Progress: on a terminal, for a long run only, on standard error; never into a file or a pipe.
long=$(printf '0-7,%.0s' {1..20})0-7
progress() {  # progress CHANNELS REDIRECT: the terminal's bytes
  script -qec "$mz4ao read-ao --slot 1 --total-channels 8 --channel $1 >/dev/null $2" /dev/null </dev/null
}
[[ "$(progress "$long" "")" == *$'\r'"mz4ao: 168 of 168 done, slot 1 channel 7"* ]] || fail "no progress on a terminal"
[[ "$(progress 0-7,0-7,0-7 "")" != *"done"* ]] || fail "progress for a short run"
[[ "$(progress "$long" "2>$scratch/progress-err")" != *"done"* && ! -s "$scratch/progress-err" ]] ||
  fail "progress into a file"

# Ctrl-C: the run stops after the current address, with a summary, the port closed and the
# record up to date.
# (Started from Python: a shell's background job has Ctrl-C ignored, as it should stay.)
many=$(printf '0-7,%.0s' {1..3000})0-7
status=0
python3 - "$mz4ao" "$many" "$scratch" <<'PY' || status=$?
import signal, subprocess, sys, time
mz4ao, channels, scratch = sys.argv[1:]
with open(f"{scratch}/out", "wb") as out, open(f"{scratch}/err", "wb") as err:
    run = subprocess.Popen([mz4ao, "read-ao", "--slot", "1", "--total-channels", "8", "--channel",
                            channels, "--log", f"{scratch}/interrupted.csv"], stdout=out, stderr=err)
    time.sleep(0.5)
    run.send_signal(signal.SIGINT)
    sys.exit(run.wait(timeout=60))
PY
done_runs=$(wc -l <"$scratch/out")
[[ $status -eq 130 ]] || fail "interrupted: status $status"
grep -qx "mz4ao: interrupted: $done_runs of 24008 runs done, 0 failed; the port is closed" "$scratch/err" ||
  fail "interrupted after $done_runs: $(cat "$scratch/err")"
[[ $(($(wc -l <"$scratch/interrupted.csv") - 1)) -eq $done_runs ]] || fail "the record missed runs"
"$zubsim" show | grep -q "^Port: *free$" || fail "the port is still open after Ctrl-C"

# Bash completion offers the commands and options.
completion=$(dirname "$manpage")/mz4ao.bash-completion
complete_words() {  # complete_words WORD...: what completing the last word offers
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _mz4ao; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$completion" "$@"
}
[[ "$(complete_words mz4ao "" | sort)" == "$("$mz4ao" --help | awk '/^Commands:/ {on = 1; next} /^$/ {on = 0} on {print $1}' | sort)" ]] ||
  fail "completion of the command: $(complete_words mz4ao "")"
[[ "$(complete_words mz4ao read-ao --for)" == "--format" ]] || fail "completion of --for"
[[ "$(complete_words mz4ao read-ao --format "" | sort | tr '\n' ' ')" == "csv json plan text " ]] || fail "completion of --format"
[[ "$(complete_words mz4ao check-library "$scratch/interrupted.c")" == "$scratch/interrupted.csv" ]] || fail "completion of a library file"


# The benchmark's floor does the same work and prints the same.
# shellcheck disable=SC2086  # each case's words are split as a command line's
for args in "read-ao|" "read-ao --slot 1 --channel 0-7 --total-channels 8|1 0 7 8" \
  "read-ao --slot 3 --channel 3-4|3 3 4 4"; do
  [[ "$("$mz4ao" ${args%|*} 2>/dev/null)" == "$("$floor" ${args#*|} 2>/dev/null)" ]] || fail "floor differs for ${args%|*}"
done

# Installed: the program, its man page, and the installed library found by itself.
prefix=$scratch/prefix
# CMake notes what it installed in the build folder: for a user other than the build's, that note
# alone may fail.
installed=$(cmake --install "$build" --prefix "$prefix" 2>&1 >/dev/null) ||
  [[ ! -w $build && $(grep -c 'CMake Error' <<<"$installed") -eq 1 && $installed == *"$build/install_manifest.txt"* ]] ||
  fail "cmake --install: $installed"
[[ -x "$prefix/bin/mz4ao" && -f "$prefix/share/man/man1/mz4ao.1" ]] || fail "mz4ao not installed"
resolved=$("$prefix/bin/mz4ao" --version | sed -n 's/^I\/O library: \(.*\) (the simulated rack)$/\1/p')
[[ -n "$resolved" && "$resolved" == "$(realpath "$prefix"/lib/*/mz4_ao_poweron_safe/libzubsdk.so.1)" ]] ||
  fail "installed mz4ao loads libzubsdk from ${resolved:-nowhere}"
# The same rack as the build's program: it reads what that one wrote.
run "$prefix/bin/mz4ao" read-safe
expect 0 "slot 3 channel 1: Read Safe ValueAO: 1.5000" ""
for program in mz4ao zubsim; do
  [[ -f "$prefix/share/bash-completion/completions/$program" ]] || fail "no completion installed for $program"
done

# The man page is clean roff and documents every command the program knows.
warnings=$(groff -man -ww -z "$manpage" 2>&1) || true
[[ -z "$warnings" ]] || fail "man page: $warnings"
page=$(groff -man -Tascii -P-cbou "$manpage" 2>/dev/null)
for command in $("$mz4ao" --help | awk '/^Commands:/ {on = 1; next} /^$/ {on = 0} on {print $1}'); do
  grep -Eq -- "^ {7}$command( |$)" <<<"$page" || fail "the man page does not document $command"
done
for section in "SEE ALSO" "ENVIRONMENT" "OUTPUT FORMATS" "COMMISSIONING RECORD"; do
  grep -q "^$section" <<<"$page" || fail "the man page has no $section"
done
grep -q "ZUBSIM_RACK" <<<"$page" || fail "the man page does not name ZUBSIM_RACK"
echo "companion_cli_test: every check passed"
