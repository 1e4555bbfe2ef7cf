#!/bin/sh
# imports_test.sh OBJDUMP SYSTEM32 PROGRAM all|some|none FUNCTION...
# PROGRAM loads ZUBSDK.dll (with none: does not import it at all) and otherwise only DLLs that
# Windows itself has (those in SYSTEM32, a Wine prefix's system folder): no compiler runtime
# beside it. From ZUBSDK.dll it imports by name, not by ordinal, all of the FUNCTIONs or some of
# them, and nothing else.
set -eu
objdump=$1 system32=$2 program=$3 how_many=$4
shift 4
fail() { echo "$program: $*" >&2; exit 1; }

table=$("$objdump" -p "$program")
dlls=$(echo "$table" | sed -n 's/^[[:space:]]*DLL Name: //p')
if [ "$how_many" = none ]; then
  ! echo "$dlls" | grep -qix 'ZUBSDK.dll' || fail "imports ZUBSDK.dll, so Windows may refuse to start it"
else
  echo "$dlls" | grep -qx 'ZUBSDK.dll' || fail "does not import ZUBSDK.dll; imports: $(echo "$dlls" | tr '\n' ' ')"
fi
for dll in $dlls; do
  [ "$dll" = ZUBSDK.dll ] && continue
  [ -n "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ] ||
    fail "imports $dll, which Windows does not have"
done

[ "$how_many" != none ] || exit 0

# The lines between ZUBSDK.dll's name and the blank line after its entries.
entries=$(echo "$table" | awk '
  /^[[:space:]]*DLL Name: / { inside = ($3 == "ZUBSDK.dll"); next }
  inside && /Hint\/Ord/ { next }
  inside && NF == 0 { if (seen) inside = 0; next }
  inside { seen = 1; print }')
names=$(echo "$entries" | awk 'NF == 3 && $2 ~ /^[0-9]+$/ { print $3; next } { print "?" $0 }')
for name in $names; do
  case " $* " in
    *" $name "*) ;;
    *) fail "imports from ZUBSDK.dll what is not one of its functions, or not by name: $name" ;;
  esac
done
if [ "$how_many" = all ]; then
  for function in "$@"; do
    echo "$names" | grep -qx "$function" || fail "does not import $function from ZUBSDK.dll"
  done
fi
