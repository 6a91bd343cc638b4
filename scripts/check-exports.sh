#!/usr/bin/env bash
# Checks that a build's saver exports ScreenSaverProc and ScreenSaverConfigureDialog by their plain
# names, each at the address of its own procedure: on i686 the stdcall symbol with four arguments
# (_ScreenSaverProc@16), on x86-64 the symbol of the same name. The 32-bit build cannot run here,
# so this is where its exports are checked.
#   scripts/check-exports.sh BUILD_DIR i386|x86-64
set -euo pipefail
dir=$1 arch=$2
case "$arch" in
  i386) tool=i686-w64-mingw32; symbol_format='_%s@16' ;;
  x86-64) tool=x86_64-w64-mingw32; symbol_format='%s' ;;
  *) echo "check-exports: unknown machine $arch" >&2; exit 2 ;;
esac
saver=$dir/kelvane.scr
[ -f "$saver" ] || { echo "FAIL no $saver"; exit 1; }

info=$("$tool-objdump" -p "$saver" 2>&1) || { echo "FAIL $saver is no $arch program"; exit 1; }
symbols=$("$tool-nm" "$saver" 2>&1) || { echo "FAIL $saver has no symbol table"; exit 1; }
image_base=$((16#$(awk '$1 == "ImageBase" {print $2}' <<<"$info")))
# "[   1] ScreenSaverProc": the name's index in the export address table.
names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[\s*\([0-9]\+\)\] \(\S\+\)$/\1 \2/p' <<<"$info")
# "[   1] +base[   2] 4ff0 Export RVA": a forwarder would say "Forwarder RVA".
addresses=$(sed -n 's/^\s*\[\s*\([0-9]\+\)\] +base\[\s*[0-9]\+\] \([0-9a-f]\+\) Export RVA$/\1 \2/p' <<<"$info")

status=0
for name in ScreenSaverProc ScreenSaverConfigureDialog; do
  index=$(awk -v n="$name" '$2 == n {print $1}' <<<"$names")
  if [ -z "$index" ]; then
    echo "FAIL $saver does not export $name by name"; status=1; continue
  fi
  rva=$(awk -v i="$index" '$1 == i {print $2}' <<<"$addresses")
  [ -n "$rva" ] || { echo "FAIL $saver: $name has no export address"; status=1; continue; }
  # shellcheck disable=SC2059
  symbol=$(printf "$symbol_format" "$name")
  address=$(awk -v s="$symbol" '$2 ~ /^[Tt]$/ && $3 == s {print $1}' <<<"$symbols")
  if [ -z "$address" ]; then
    echo "FAIL $saver has no code symbol $symbol"; status=1; continue
  fi
  if [ $((16#$address - image_base)) != $((16#$rva)) ]; then
    echo "FAIL $saver exports $name at RVA $rva, not at $symbol ($address)"; status=1
  fi
done
[ $status = 0 ] && echo "$saver exports ScreenSaverProc and ScreenSaverConfigureDialog by name ($arch)"
exit $status
