#!/usr/bin/env bash
# A setup program whose saver name the machine's ANSI code page cannot write refuses to install:
# the 64-bit setup of "KV Café Ölstue" under a Cyrillic locale (Wine takes the code page from the
# Unix locale of each process) ends with exit code 2 and leaves no file behind.
#
#   setup_code_page.sh SETUP_PROGRAMS_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ -z "${KELVANE_WINE_SESSION:-}" ]; then
  exec "$root/scripts/wine-session.sh" "$0" "$@"
fi
programs=$1
LC_ALL=ru_RU.UTF-8 "$root/scripts/wine-run.sh" "$programs/ansi.exe" /S '/D=C:\kvtest\code_page\saver'
code=$?
left=$(find "$WINEPREFIX/drive_c/kvtest/code_page" "$WINEPREFIX/drive_c/windows/system32" -iname 'KV Caf*' 2>/dev/null)
if [ "$code" != 2 ] || [ -n "$left" ]; then
  echo "setup_code_page: exit code $code (expected 2); left behind: ${left:-nothing}" >&2
  exit 1
fi
echo "setup_code_page: refused with exit code 2, nothing installed"
