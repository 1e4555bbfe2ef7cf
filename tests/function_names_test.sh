#!/usr/bin/env bash
# The build reads the I/O library's function names through the preprocessor: a list whose entries
# are spaced otherwise (no blank after the comma, several, a tab) gives the same names as the
# build took, and an entry that is no name stops it with a message.
# Usage: function_names_test.sh SOURCE_DIR C_COMPILER NAME...
set -uo pipefail
source_dir=$1 compiler=$2
shift 2
expected=$(printf '%s\n' "$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
names() { cmake -DCOMPILER="$compiler" -DINCLUDE_DIR="$1" -P "$source_dir/iolib/function_names.cmake" 2>&1; }

[[ $(wc -l <<<"$expected") -ge 2 ]] || fail "the build named no functions: '$*'"
for spacing in '' '   ' $'\t'; do
  mkdir -p "$work/list"
  sed -E "s/X\(([A-Za-z]+), /X(\1,$spacing/" "$source_dir/iolib/zubsdk_functions.h" >"$work/list/zubsdk_functions.h"
  cmp -s "$source_dir/iolib/zubsdk_functions.h" "$work/list/zubsdk_functions.h" && [[ -n $spacing ]] &&
    fail "the respacing changed nothing"
  got=$(names "$work/list") || fail "respaced with '$spacing': $got"
  [[ "$got" == "$expected" ]] || fail "respaced with '$spacing', the names are: $got"
done
# An entry that is no name is named in the message, and the script fails.
sed -E '0,/X\(Close, uart_Close\)/s//X(Close, 7uart_Close)/' "$source_dir/iolib/zubsdk_functions.h" >"$work/list/zubsdk_functions.h"
if got=$(names "$work/list"); then fail "an entry that is no name passed: $got"; fi
# CMake wraps its messages: the words, whatever the breaks between them.
[[ "$(tr -s '[:space:]' ' ' <<<"$got")" == *"the entry '7uart_Close' is no name"* ]] || fail "the message for a bad entry: $got"
echo "function_names_test: the same $(wc -l <<<"$expected") names however the list is spaced"
