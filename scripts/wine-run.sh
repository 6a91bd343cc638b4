#!/usr/bin/env bash
# Runs a Windows program under wine64 with the current folder on the prefix's C: drive (so that a
# path like \DelUS.bat lands on C:). Outside a Wine session it starts one for this program alone.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KELVANE_WINE_SESSION:-}" ]; then
  exec "$here/wine-session.sh" "$here/wine-run.sh" "$@"
fi
program=$(realpath -e "$1") || { echo "wine-run: no program $1" >&2; exit 2; }
shift
# A 32-bit program (machine 0x014c in its PE header) needs the session's 32-bit side.
if [ -n "${KELVANE_WINE32_MISSING:-}" ]; then
  pe=$(od -An -tu4 -j60 -N4 "$program" 2>/dev/null | tr -d ' ')
  if [ -n "$pe" ] && [ "$(od -An -tx2 -j$((pe + 4)) -N2 "$program" | tr -d ' ')" = 014c ]; then
    echo "wine-run: cannot run the 32-bit program $program: $KELVANE_WINE32_MISSING" >&2
    exit 1
  fi
fi
cd "$WINEPREFIX/drive_c"
exec "$WINE" "$program" "$@"
