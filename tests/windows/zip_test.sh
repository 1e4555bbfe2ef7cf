#!/bin/sh
# zip_test.sh BUILD_DIR PACKAGE_NAME: packs the zip anew, as scripts/build-windows does, and
# checks that it holds the one folder with exactly the shipped files, the licence and the
# notices among them, their text with Windows line ends.
set -eu
build=$1 name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G ZIP -B "$work/out" >/dev/null)
zip="$work/out/$name.zip"
[ -f "$zip" ] || fail "no $name.zip"
files=$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ')
expected=$(printf "$name/%s\n" LICENSE.txt THIRD-PARTY-NOTICES.txt ZUBSDK.dll ZUBSDK.txt \
  mz4_ao_poweron_safe.exe mz4ao.exe zubsim.exe | LC_ALL=C sort | tr '\n' ' ')
[ "$files" = "$expected" ] || fail "the zip holds: $files"

unzip -q "$zip" -d "$work/unpacked"
folder="$work/unpacked/$name"
grep -q '^MIT License' "$folder/LICENSE.txt" || fail "LICENSE.txt is not the licence"
for part in winpthreads 'toml++' UTF8-CPP 'Lockless Inc.'; do
  grep -qF "$part" "$folder/THIRD-PARTY-NOTICES.txt" || fail "no notice for $part"
done
# shellcheck disable=SC2094  # each file is only read, twice
for text in LICENSE.txt THIRD-PARTY-NOTICES.txt ZUBSDK.txt; do
  if tr -d '\r' <"$folder/$text" | cmp -s - "$folder/$text"; then fail "$text has no CR LF"; fi
  if sed 's/\r$//' "$folder/$text" | grep -q "$(printf '\r')"; then fail "$text has a bare CR"; fi
done
echo "zip: every check passed"
