#!/usr/bin/env bash
# No build-tree binary loads a library from the working folder: started from a folder that holds
# a copy of every library it needs (libgcc_s.so.1 among them), each binary still loads every one
# from elsewhere; its run path has no empty or relative entry, and it binds at once.
# Usage: run_path_test.sh BINARY...
set -euo pipefail
plant=$(mktemp -d)
trap 'rm -rf "$plant"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for binary in "$@"; do
  # What it loads from a neutral folder, one resolved path a line.
  resolved() { ldd "$binary" | awk '$2 == "=>" && $3 ~ /^\// {print $3}'; }
  loaded=$(cd / && resolved)
  grep -q '/libgcc_s\.so\.1$' <<<"$loaded" || fail "$binary: no libgcc_s.so.1 to plant"
  while read -r library; do cp -f "$library" "$plant/"; done <<<"$loaded"
  # A library found in the working folder shows there without its absolute path.
  from_plant=$(cd "$plant" && resolved)
  [[ "$from_plant" == "$loaded" ]] ||
    fail "$binary loads from the working folder: $(cd "$plant" && ldd "$binary")"

  paths=$(readelf -d "$binary" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
  if [[ -n "$paths" ]]; then
    [[ "$paths" != *::* && "$paths" != :* && "$paths" != *: ]] ||
      fail "$binary: an empty run path entry in '$paths'"
    IFS=: read -r -a entries <<<"$paths"
    for entry in "${entries[@]}"; do
      # shellcheck disable=SC2016  # the loader's own $ORIGIN, not a shell variable
      [[ "$entry" == /* || "$entry" == '$ORIGIN'* ]] || fail "$binary: run path entry '$entry'"
    done
  fi
  readelf -d "$binary" | grep -Eq '\(FLAGS\).*BIND_NOW' || fail "$binary: not linked with -z now"
done
echo "run_path_test: $# binaries, none loads from the working folder"
