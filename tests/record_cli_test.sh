#!/usr/bin/env bash
# mz4ao --log as users meet it on a shared machine: files that are not the user's record are
# refused at once and make no call, modes hold under any umask, programs starting one record
# together write one header, and a disk that fills keeps only whole lines. Run as root and
# again as an unprivileged user.
# Usage: record_cli_test.sh MZ4AO
set -uo pipefail
mz4ao=$1
scratch=$(mktemp -d)
small=$scratch/small
in_tmp=$(mktemp -u /tmp/mz4ao-record.XXXXXX)  # a record straight in /tmp
trap 'mountpoint -q "$small" && umount "$small"; rm -rf "$scratch" "$in_tmp"' EXIT
export HOME=$scratch ZUBSIM_RACK=$scratch/rack.toml
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run ARGS...: mz4ao's status and standard error, given 10 s at most.
run() {
  status=0
  timeout 10 "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  err=$(cat "$scratch/err")
}
write() {  # write LOG [MORE...]: a write that changes the module, recorded in LOG in two lines
  run "$mz4ao" write-ao --slot 3 --total-channels 4 --channel 0 --value "${value:-1}" --log "$@"
}
# whole FILE LINES: FILE holds the header and LINES whole runs, each with all its fields.
whole() {
  python3 - "$@" <<'PY'
import csv, sys
path, lines = sys.argv[1], int(sys.argv[2])
data = open(path, "rb").read()
assert data.endswith(b"\n"), data[-80:]
rows = list(csv.reader(data.decode().splitlines()))
assert rows[0][0] == "time" and all(len(r) == len(rows[0]) for r in rows), [r for r in rows if len(r) != len(rows[0])]
assert all(r[0] != "time" for r in rows[1:]) and len(rows) == lines + 1, len(rows)
PY
}

# Refused before any call, at once: the module keeps the value of the last accepted run.
value=1 write "$scratch/good.csv"
((status == 0)) || fail "a plain record: status $status: $err"
refused() {  # refused WHAT LOG WHY
  value=9 write "$2"
  [[ $status -eq 1 && $err == "mz4ao: cannot keep the record in $2: $3"* ]] ||
    fail "$1: status $status, err '$err'"
}
ln -s "$scratch/good.csv" "$scratch/link.csv"
refused "a symbolic link" "$scratch/link.csv" "is a symbolic link"
mkfifo "$scratch/fifo.csv"
refused "a FIFO" "$scratch/fifo.csv" "is not a regular file"
refused "a device" /dev/null "is not a regular file"
mkdir -m 0777 "$scratch/shared" "$scratch/sticky"
chmod 0777 "$scratch/shared"
chmod 1777 "$scratch/sticky"
refused "a folder anyone may write" "$scratch/shared/record.csv" "$scratch/shared: may be written by other users"
[[ ! -e $scratch/shared/record.csv ]] || fail "a record was made in the shared folder"
# Every folder on the way is looked at, from the root down, none through a link.
mkdir -p "$scratch/group/mine" "$scratch/real"
chmod 0770 "$scratch/group"
refused "a folder above it its group may write" "$scratch/group/mine/record.csv" "$scratch/group: may be written by other users"
ln -s "$scratch/real" "$scratch/linked"
refused "a link on the way" "$scratch/linked/record.csv" "$scratch/linked: is a symbolic link"
[[ ! -e $scratch/real/record.csv ]] || fail "a record was made through the link"
# A name holding a line break and an escape sequence is quoted with both written out.
value=9 write "$scratch/odd"$'\n\e[2J'"/record.csv"
[[ $status -eq 1 && $err == "mz4ao: cannot keep the record in $scratch/odd\\n\\x1B[2J/record.csv: $scratch/odd\\n\\x1B[2J: cannot open the folder: No such file or directory" ]] ||
  fail "a name with controls: status $status, err '$err'"
printf 'name,value\n' >"$scratch/other.csv"
refused "another csv" "$scratch/other.csv" "its first line is not this program's record header"
if ((EUID == 0)) && nobody=$(id -u nobody 2>/dev/null); then
  cp "$scratch/good.csv" "$scratch/theirs.csv" && chown nobody "$scratch/theirs.csv"
  refused "another user's file" "$scratch/theirs.csv" "belongs to another user ($nobody)"
  mkdir "$scratch/their-folder" && chown nobody "$scratch/their-folder"
  refused "another user's folder" "$scratch/their-folder/record.csv" "$scratch/their-folder: belongs to another user ($nobody)"
fi
run "$mz4ao" read-ao --slot 3 --total-channels 4 --channel 0 -q
[[ $(cat "$scratch/out") == 1* ]] || fail "a refused record's run wrote the module: $(cat "$scratch/out")"
# A sticky folder such as /tmp: others can neither remove nor rename the user's own file there.
# One such folder on the way at most: a second one below it is refused.
write "$in_tmp"
((status == 0)) || fail "a record in /tmp: status $status: $err"
[[ $scratch == /tmp/* ]] &&
  refused "a sticky folder inside /tmp" "$scratch/sticky/record.csv" "$scratch/sticky: may be written by other users, as /tmp above it may"
whole "$scratch/good.csv" 2 || fail "the refused runs touched the record"

# Private whatever the umask, and the next run can still append.
for mask in 0277 0777 0022; do
  log=$scratch/umask-$mask.csv
  (umask "$mask" && write "$log" && ((status == 0))) || fail "umask $mask: the first run failed"
  write "$log"
  mode=$(stat -c %a "$log")
  [[ $status -eq 0 && $mode == 600 ]] || fail "umask $mask: status $status, mode $mode: $err"
  whole "$log" 4 || fail "umask $mask: the record"
done

# Sixteen programs starting one record together.
for round in 1 2 3 4 5; do
  log=$scratch/together-$round.csv
  for _ in $(seq 16); do write "$log" & done
  wait
  whole "$log" 32 || fail "round $round of 16 first writers: $(head -3 "$log")"
done

# A record that stops taking lines partway: the run fails, and the record holds only whole
# lines, the next run's line on a line of its own. The short write comes from a file size
# limit (in blocks of 1024 bytes), and from a full small disk where mounting is allowed.
fill_up() {  # fill_up LOG: the run over 64 channels that meets the end of the space
  run "$mz4ao" read-ao --slot 1 --total-channels 8 --channel "$(printf '0-7,%.0s' {1..7})0-7" --log "$1"
  [[ $status -eq 1 && $err == "mz4ao: cannot add to the record $1: "* ]] ||
    fail "a run past the end of the space: status $status, err '$err'"
  runs=$(($(wc -l <"$1") - 1))
  ((runs > 0 && runs < 64)) || fail "the space took $runs runs, not some"
}
log=$scratch/limited.csv
write "$log"
(ulimit -f 1 && fill_up "$log" && whole "$log" "$runs") || fail "under a file size limit"
write "$log"
whole "$log" "$(($(wc -l <"$log") - 1))" || fail "the run after the limit"
# A change whose begun line cannot be written is not made: the module keeps its value.
log=$scratch/no-room.csv
for _ in 1 2 3 4 5; do value=2 write "$log"; done
lines=$(wc -l <"$log")
(ulimit -f 1 && value=8 write "$log" && [[ $status -eq 1 && $err == "mz4ao: cannot add to the record $log: "* ]]) ||
  fail "a change without room for its begun line: status $status, err '$err'"
[[ $(wc -l <"$log") -eq $lines ]] || fail "a change without room for its begun line: the record grew"
run "$mz4ao" read-ao --slot 3 --total-channels 4 --channel 0 -q
[[ $(cat "$scratch/out") == 2.0 ]] || fail "a change without room for its begun line was made: $(cat "$scratch/out")"
mkdir "$small"
if mount -t tmpfs -o size=16k,mode=0700 tmpfs "$small" 2>/dev/null; then
  log=$small/record.csv
  write "$log"
  head -c 12288 /dev/zero >"$small/filler" 2>/dev/null
  fill_up "$log"
  whole "$log" "$runs" || fail "on a full disk"
  rm "$small/filler"
  write "$log"
  whole "$log" "$((runs + 2))" || fail "the run after the disk was full"
else
  echo "record: no small disk to fill here (mounting is not allowed); the file size limit stands in"
fi

((failures == 0)) && echo "record: every check passed"
exit $((failures > 0))
