#!/usr/bin/env bash
# mz4ao when a run is ended partway. A stand-in library ends the program at a chosen call: at
# each step of a write the record accounts for every change the library took, by its outcome's
# line or by the begun line written before the call. SIGTERM and SIGHUP end apply, a plain run
# and a --watch as the first Ctrl-C does: the summary, the port closed, status 128 + signal.
# And a library that says it read without filling the cell fails every read.
# Usage: record_stops_test.sh MZ4AO STANDIN_FOLDER ZUBSIM
set -uo pipefail
mz4ao=$1 standin=$2 zubsim=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch ZUBSIM_RACK=$scratch/rack.toml
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# stopped STOP ARGS...: mz4ao on the stand-in, ended as STANDIN_STOP says; its status and
# standard error, the record in $scratch/record.csv and the changes taken in $scratch/changes.
stopped() {
  local stop=$1
  shift
  rm -f "$scratch/record.csv" "$scratch/changes"
  status=0
  # (The shell's own note of a program killed is kept out of the test's output.)
  { STANDIN_STOP=$stop STANDIN_CHANGES=$scratch/changes LD_LIBRARY_PATH=$standin \
    timeout 10 "$mz4ao" "$@" --log "$scratch/record.csv" >"$scratch/out" 2>"$scratch/err"; } 2>/dev/null || status=$?
  err=$(cat "$scratch/err")
}
# record RESULTS: the record's lines are these results, in order (b begun, o ok, f failed), and
# each change taken has its line there, with its address and the value of its row.
record() {
  python3 - "$scratch/record.csv" "$scratch/changes" "$1" <<'PY'
import csv, os, sys
record, changes, expected = sys.argv[1:]
rows = list(csv.DictReader(open(record, newline="")))
words = "".join({"begun": "b", "ok": "o", "failed": "f"}[r["result"]] for r in rows)
assert words == expected, (words, expected)
taken = open(changes).read().split("\n")[:-1] if os.path.exists(changes) else []
for line in taken:
    name, slot, channel = line.split()
    channel = "" if channel == "-1" else channel
    assert any((r["slot"], r["channel"]) == (slot, channel) for r in rows), (line, rows)
# A begun line is followed by its outcome, or is the last of the run.
for at, r in enumerate(rows):
    if r["result"] == "begun" and at + 1 < len(rows):
        after = rows[at + 1]
        assert after["result"] != "begun" and (after["slot"], after["channel"]) == (r["slot"], r["channel"]), rows
print(len(taken))
PY
}

# Four rows, each opened, written and closed: row N's write is call 3N - 1.
plan=$scratch/plan.csv
printf '%s\n' "command,slot,channel,value,timeout,total_channels" "write-safe,3,0,1.5,,4" \
  "write-poweron,3,1,-2,,4" "write-ao,3,2,0.5,,4" "config-wdt,3,,,40," >"$plan"
apply=(apply "$plan" --no-verify)
# Killed: the record holds what was done up to the kill, a begun line alone for the write cut.
while read -r what stop lines changes; do
  stopped "$stop" "${apply[@]}"
  [[ $status -eq 137 ]] || fail "$what: status $status: $err"
  taken=$(record "$lines") || fail "$what: the record: $(cat "$scratch/record.csv")"
  [[ $taken == "$changes" ]] || fail "$what: $taken changes taken, not $changes"
done <<'CASES'
before-the-write 9:5 bob 1
between-the-write-and-its-line 9:5+ bob 2
before-the-close 9:6 bob 2
after-the-line 9:7 bobo 2
before-the-watchdog 9:11 bobobob 3
after-the-watchdog 9:11+ bobobob 4
CASES

# Asked to stop: the write under way is finished and recorded, then the run ends.
while read -r what stop status_wanted said; do
  stopped "$stop" "${apply[@]}"
  [[ $status -eq $status_wanted ]] || fail "$what during apply: status $status: $err"
  [[ $err == *"mz4ao: ${said//_/ }: 2 of 4 runs done, 0 failed; the port is closed"$'\n'"mz4ao: applied 2 of 4 rows of $plan, none read back; 0 failed" ]] ||
    fail "$what during apply: '$err'"
  taken=$(record bobo) || fail "$what during apply: the record: $(cat "$scratch/record.csv")"
  [[ $taken == 2 ]] || fail "$what during apply: $taken changes taken, not 2"

  stopped "$stop" write-ao --slot 3 --total-channels 4 --channel 0-3 --value 1
  [[ $status -eq $status_wanted && $err == "mz4ao: ${said//_/ }: 2 of 4 runs done, 0 failed; the port is closed" ]] ||
    fail "$what during a plain run: status $status: '$err'"
done <<'CASES'
SIGTERM 15:5 143 terminated
SIGHUP 1:5 129 hung_up
CASES

# Between the rounds of a watch on the simulated rack, the wait is cut short. Each round's
# lines reach a file as the round ends.
for signal in TERM:terminated HUP:hung_up; do
  said=${signal#*:} signal=${signal%:*}
  "$mz4ao" read-ao --watch 30 -q >"$scratch/out" 2>"$scratch/err" &
  pid=$!
  for _ in $(seq 200); do [[ -s $scratch/out ]] && break; sleep 0.05; done
  [[ -s $scratch/out ]] || fail "SIG$signal during a watch: the first round's line did not reach its reader"
  kill -s "$signal" "$pid"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -s KILL "$pid" 2>/dev/null && fail "SIG$signal during a watch: still running after 5 s"
  status=0
  wait "$pid" || status=$?
  wanted=$((128 + $(kill -l "$signal")))
  if ! grep -qx "mz4ao: ${said//_/ }: 1 of unbounded runs done, 0 failed; the port is closed" "$scratch/err" ||
    ((status != wanted)); then
    fail "SIG$signal during a watch: status $status: $(cat "$scratch/err")"
  fi
done
"$zubsim" show | grep -q "^Port: *free$" || fail "the port is still open after the watches"

# The stand-in says every read succeeded and fills nothing: no read gives a value.
noValue="the library said it read, but gave no value"
zeros=$scratch/zeros.csv
printf '%s\n' "command,slot,channel,value,timeout,total_channels" "clear,3,1,,,4" "config-wdt,3,,,0," >"$zeros"
channel="--slot 3 --total-channels 4 --channel 1"
for command in "read-safe" "read-ao -q" "get-wdt-config" "clear $channel --verify" \
  "write-safe $channel --value 0 --verify" "config-wdt --slot 3 --timeout 0 --verify" \
  "compare $zeros" "read-poweron --format plan"; do
  read -ra args <<<"$command"
  status=0
  LD_LIBRARY_PATH=$standin timeout 10 "$mz4ao" "${args[@]}" >"$scratch/out" 2>"$scratch/err" || status=$?
  if ((status != 1)) || ! grep -q ": $noValue$" "$scratch/err"; then
    fail "$command: status $status: $(cat "$scratch/err")"
  fi
done

((failures == 0)) && echo "record_stops: every check passed"
exit $((failures > 0))
