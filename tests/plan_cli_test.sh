#!/usr/bin/env bash
# mz4ao's plans from standard input as a pipe gives them: a plan past the most rows a plan holds,
# endless or ten million rows long, is refused in bounded memory and time, before any call.
# Usage: plan_cli_test.sh MZ4AO [sanitized]
set -uo pipefail
mz4ao=$1
sanitized=${2:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch ZUBSIM_RACK=$scratch/rack.toml
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

header=command,slot,channel,value,timeout,total_channels
row=write-ao,3,0,1.5,,4
too_many="mz4ao: standard input, line 100002: more than 100000 rows: a plan holds at most 100000, blank lines counted"

# limited MZ4AO ARGS...: mz4ao in a tenth of the memory ten million rows take when kept; the
# program's own and the rows it may keep fit in it many times over.
limited() {
  if [[ $sanitized == sanitized ]]; then
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=100
  else
    ulimit -v 100000
  fi
  exec timeout 20 "$@"
}

# refused WHAT ROWS...: the rows, after the header, are refused as too many within 20 s.
refused() {
  local what=$1
  shift
  { echo "$header"; "$@"; } | (limited "$mz4ao" apply - --log "$scratch/record.csv") \
    >"$scratch/out" 2>"$scratch/err"
  local status=${PIPESTATUS[1]} err
  err=$(cat "$scratch/err")
  [[ $status -eq 2 && $err == "$too_many" ]] || fail "$what: status $status, err '${err:0:300}'"
  [[ ! -e $scratch/record.csv ]] || fail "$what: a record was started"
}

rows() { yes "$row" | head -n "$1"; }
refused "ten million rows" rows 10000000
refused "rows without end" yes "$row"
refused "blank lines without end" yes ''

# The most a plan holds is applied.
{ echo "$header"; rows 100000; } | timeout 60 "$mz4ao" apply - --dry-run \
  >"$scratch/out" 2>"$scratch/err"
status=${PIPESTATUS[1]}
[[ $status -eq 0 && $(tail -n 1 "$scratch/err") == "mz4ao: applied 100000 of 100000 rows of standard input as a dry run, each read back; 0 failed" ]] ||
  fail "100000 rows: status $status, err '$(tail -c 300 "$scratch/err")'"

exit $((failures != 0))
