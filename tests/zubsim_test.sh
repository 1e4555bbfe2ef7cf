#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# zubsim as a user sees it: its table, power cycle, reset with and without asking, help,
# exit statuses, its man page. Usage: zubsim_test.sh ZUBSIM RACK_CLIENT MANPAGE
set -euo pipefail
zubsim=$1 client=$2 manpage=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ZUBSIM_RACK=$scratch/rack.toml
fail() { echo "FAIL: $*" >&2; exit 1; }

# run ARGS...: sets status, out and err.
run() {
  status=0
  "$@" >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
  out=$(cat "$scratch/out") err=$(cat "$scratch/err")
}
# row SLOT CHANNEL: that channel's line of the table, blanks squeezed.
row() { awk -v s="$1" -v c="$2" '$1 == s && $2 == c && NF == 5 {print $3, $4, $5}' <<<"$out"; }

[[ "$("$client" open write 3 1 4 7.25 poweron 3 1 4 2.5 safe 3 1 4 -1.5 close)" == $'ok\nok\nok\nok\nok' ]] ||
  fail "the client could not write the rack"

run "$zubsim" show
[[ $status -eq 0 && -z "$err" ]] || fail "show: status $status, err '$err'"
grep -q "^Rack: *$ZUBSIM_RACK$" <<<"$out" || fail "show does not name the rack: $out"
grep -q "^Port: *free$" <<<"$out" || fail "show does not say the port is free: $out"
grep -Eq '^ +3 +QB484 +4 +yes +off$' <<<"$out" || fail "no QB484 line: $out"
grep -Eq '^ +5 +QB482 +4 +no +off$' <<<"$out" || fail "no QB482 line: $out"
[[ "$(row 3 1)" == "7.2500 2.5000 -1.5000" ]] || fail "slot 3 channel 1 shows '$(row 3 1)'"
[[ "$(row 1 7)" == "0.0000 0.0000 0.0000" ]] || fail "slot 1 channel 7 shows '$(row 1 7)'"

run "$zubsim" power-cycle
[[ $status -eq 0 ]] || fail "power-cycle: status $status, err '$err'"
run "$zubsim" show
[[ "$(row 3 1)" == "2.5000 2.5000 -1.5000" ]] || fail "after a power cycle: '$(row 3 1)'"

# reset asks; anything but yes keeps the rack.
for answer in "" "n" "no thanks" "yes please"; do
  status=0
  printf '%s\n' "$answer" | "$zubsim" reset >"$scratch/out" 2>&1 || status=$?
  [[ $status -eq 1 ]] || fail "reset answered '$answer' ended with $status"
  run "$zubsim" show
  [[ "$(row 3 1)" == "2.5000 2.5000 -1.5000" ]] || fail "reset answered '$answer' reset"
done
for answer in y Y yes; do
  "$client" open safe 3 1 4 4 close >/dev/null
  printf '%s\n' "$answer" | "$zubsim" reset >/dev/null || fail "reset answered $answer failed"
  run "$zubsim" show
  [[ "$(row 3 1)" == "0.0000 0.0000 0.0000" ]] || fail "reset answered $answer: '$(row 3 1)'"
done
"$client" open safe 3 1 4 4 close >/dev/null
run "$zubsim" reset --yes
[[ $status -eq 0 ]] || fail "reset --yes: status $status"
run "$zubsim" show
[[ "$(row 3 1)" == "0.0000 0.0000 0.0000" ]] || fail "reset --yes: '$(row 3 1)'"

# The port, held by a program: show names it.
coproc holder { exec "$client" open hold close; }
# shellcheck disable=SC2154  # coproc sets holder_PID
holder_pid=$holder_PID  # bash unsets holder_PID as soon as the holder ends
read -r _ <&"${holder[0]}" && read -r _ <&"${holder[0]}"
run "$zubsim" show
grep -q "^Port: *open, held by process $holder_pid (rack_client)$" <<<"$out" ||
  fail "show does not name the port's holder ($holder_pid): $out"
holder_in=${holder[1]}
exec {holder_in}>&-
wait "$holder_pid" || true

# A module out of the layout is listed as remembered until it comes back, and reset forgets it.
layout=$(dirname "$ZUBSIM_RACK")/layout.toml
printf '[[module]]\nslot = 3\nmodel = "QB484"\nchannels = 4\n' >"$layout"
run "$zubsim" show
remembered=$(sed -n '/^Out of the layout/,/^$/p' <<<"$out")
grep -Eq '^ +5 +QB482 +4 +no +off$' <<<"$remembered" || fail "slot 5 is not remembered: $out"
grep -Eq '^ +1 +QB488 +8 +yes +off$' <<<"$remembered" || fail "slot 1 is not remembered: $out"
run "$zubsim" reset --yes
run "$zubsim" show
! grep -q "^Out of the layout" <<<"$out" || fail "reset kept the remembered modules: $out"
rm "$layout"

# Help and usage.
run "$zubsim" --help
[[ $status -eq 0 && "$out" == Usage:* && -z "$err" ]] || fail "--help: status $status"
run "$zubsim" --version
[[ $status -eq 0 && "$out" == "zubsim 1.0.0.1"$'\n'"I/O library: "*" (the simulated rack)" && -z "$err" ]] || fail "--version: status $status, out '$out'"
# Help after a command too, as mz4ao gives it.
for args in "show --help" "reset --yes -h" "power-cycle -h" "frobnicate --help"; do
  # shellcheck disable=SC2086
  run "$zubsim" $args
  [[ $status -eq 0 && "$out" == Usage:* && -z "$err" ]] || fail "'$args': status $status, err '$err'"
done
for args in --help --version; do
  status=0
  "$zubsim" $args >/dev/full 2>"$scratch/err" || status=$?
  [[ $status -eq 1 && "$(cat "$scratch/err")" == "zubsim: cannot write standard output" ]] ||
    fail "$args into a full disk: status $status, err '$(cat "$scratch/err")'"
done
for args in "" "frobnicate" "show extra" "reset --no" "power-cycle --yes"; do
  # shellcheck disable=SC2086
  run "$zubsim" $args
  [[ $status -eq 2 && -z "$out" && "$err" == zubsim:*Usage:* ]] ||
    fail "'$args': status $status, out '$out', err '$err'"
done

# A layout that does not read: show says so, and the rack keeps its modules.
printf '[[module]]\nslot = 9\n' >"$layout"
run "$zubsim" show
[[ $status -eq 0 ]] || fail "show with a bad layout: status $status, err '$err'"
grep -qF "does not read, so the rack keeps the modules it has: $layout:2: slot must be" <<<"$out" ||
  fail "show does not say the layout does not read: $out"
grep -Eq '^ +3 +QB484 +4 +yes +off$' <<<"$out" || fail "the modules went with the bad layout: $out"
rm "$layout"

# A rack that cannot be used: said on standard error, status 1, the file kept, and a copy aside.
"$client" open write 3 1 4 7.25 close >/dev/null
head -c 200 "$ZUBSIM_RACK" >"$scratch/cut"
cp "$scratch/cut" "$ZUBSIM_RACK"
for command in show power-cycle; do
  run "$zubsim" $command
  [[ $status -eq 1 && -z "$out" && "$err" == "zubsim: $ZUBSIM_RACK:"*": not a rack state file: cut short"*"; kept as $ZUBSIM_RACK.damaged-"*"; \`zubsim reset\` replaces it" ]] ||
    fail "$command on a cut rack: status $status, out '$out', err '$err'"
done
aside=${err#*kept as } aside=${aside%%;*}
cmp -s "$aside" "$scratch/cut" || fail "the copy aside ($aside) is not the cut file"
[[ "$(stat -c %a "$aside")" == 600 ]] || fail "the copy aside is not private"
cmp -s "$ZUBSIM_RACK" "$scratch/cut" || fail "the cut rack was replaced"
rm "$aside"
run "$zubsim" reset --yes
[[ $status -eq 0 && "$out" == *"The state it replaced did not read; it is kept as $aside." ]] ||
  fail "reset --yes on a cut rack: status $status, out '$out', err '$err'"
cmp -s "$aside" "$scratch/cut" || fail "reset did not keep the cut file aside"
run "$zubsim" show
[[ $status -eq 0 && "$(row 3 1)" == "0.0000 0.0000 0.0000" ]] || fail "after reset: $status '$err'"
# The man page is clean roff and documents every command the usage names.
warnings=$(groff -man -ww -z "$manpage" 2>&1) || true
[[ -z "$warnings" ]] || fail "man page: $warnings"
page=$(groff -man -Tascii -P-cbou "$manpage" 2>/dev/null)
for command in show power-cycle reset --yes --help --version; do
  grep -Eq -- "^ {7}$command( |$)" <<<"$page" || fail "the man page does not document $command"
done
"$zubsim" --help | grep -q -- "--yes" || fail "the usage no longer names --yes"
# Bash completion offers its commands (the script serves mz4ao as well).
completion=$(dirname "$0")/../companion/mz4ao.bash-completion
offered=$(bash -c 'source "$1"; COMP_WORDS=(zubsim ""); COMP_CWORD=1; _zubsim; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" | sort | tr '\n' ' ')
[[ "$offered" == "--help --version power-cycle reset show " ]] || fail "completion offers '$offered'"
echo "zubsim_test: every check passed"
