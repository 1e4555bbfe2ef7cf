#!/bin/sh
# ce_calls_test.sh NM OBJDUMP COREDLL_EXPORTS DESKTOP_ONLY CE_DOC "LIBRARY_FUNCTION..." OBJECT...
# Every system call in the 32-bit objects of the form's own code (each import of a __stdcall
# function, __imp__Name@N; the I/O library's own functions aside), and every name their sources
# look up at run time (GetProcAddress with the name written out, in the folders of the objects'
# compile units), is one that COREDLL exports under that name, or one that the desktop-only file
# names with what a CE build does instead. Each desktop-only call is still made, and the
# Windows CE section of CE_DOC names it.
set -eu
[ $# -ge 7 ] || { echo "usage: ce_calls_test.sh NM OBJDUMP COREDLL_EXPORTS DESKTOP_ONLY CE_DOC \"LIBRARY_FUNCTION...\" OBJECT..." >&2; exit 2; }
nm=$1 objdump=$2 exports=$3 desktop_only=$4 ce_doc=$5 library=$6
shift 6
fail=0
complain() {
  echo "$*" >&2
  fail=1
}

# An argument may be a CMake list of objects (a;b;c); compiled resources hold no code.
objects=$(for arg in "$@"; do printf '%s\n' "$arg" | tr ';' '\n'; done | grep -v '\.res$')
for object in $objects; do
  [ -r "$object" ] || complain "cannot read $object"
done
calls=$(echo "$objects" | while IFS= read -r object; do "$nm" -u "$object"; done |
  sed -n 's/.*__imp__\([A-Za-z0-9_]*\)@[0-9]*$/\1/p' | sort -u)
[ -n "$calls" ] || complain "no system call found in the objects: $*"
# The sources' folders, from the objects' compile units, and the names looked up in them.
folders=$(echo "$objects" | while IFS= read -r object; do "$objdump" --dwarf=info "$object"; done |
  sed -n 's/^ *<[0-9a-f]*> *DW_AT_name *:.*: \(\/.*\.cc*p*\)$/\1/p' | while IFS= read -r source; do
    dirname "$source"
  done | sort -u)
[ -n "$folders" ] || complain "no source file named in the objects' debug information"
looked_up=$(for folder in $folders; do
  find "$folder" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' \) \
    -exec sh -c 'tr "\n" " " <"$1"; echo' sh {} \;
done | grep -oE 'GetProcAddress[[:space:]]*\([^,()]*,[[:space:]]*"[A-Za-z0-9_]+"' |
  sed 's/.*"\([A-Za-z0-9_]*\)"$/\1/' | sort -u)
coredll=$(grep -v '^#' "$exports")
desktop=$(grep -v '^#' "$desktop_only" | sed -n 's/^\([A-Za-z0-9_]*\): ..*/\1/p')
ce_section=$(sed -n '/^## Windows CE/,/^## /p' "$ce_doc")

system=0
for call in $calls $looked_up; do
  case " $library " in *" $call "*) continue ;; esac
  system=$((system + 1))
  echo "$coredll" | grep -qx "$call" && continue
  echo "$desktop" | grep -qx "$call" && continue
  complain "$call is not exported by COREDLL under that name, nor in $(basename "$desktop_only") with what CE does instead"
done
for call in $desktop; do
  if ! echo "$looked_up" | grep -qx "$call"; then
    echo "$calls" | grep -qx "$call" || complain "$call is in $(basename "$desktop_only") but no longer called"
  fi
  echo "$ce_section" | grep -qF "\`$call\`" || complain "the Windows CE section of $(basename "$ce_doc") does not name $call"
done
[ "$fail" = 0 ] && echo "$system system calls ($(echo "$looked_up" | grep -c .) looked up at run time), each CE's or named as the desktop's"
exit "$fail"
