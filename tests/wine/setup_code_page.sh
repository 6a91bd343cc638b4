#!/usr/bin/env bash
# What the machine's ANSI code page cannot write is refused before anything is installed. Under a
# Cyrillic locale (Wine takes the code page from the Unix locale of each process):
# - the 64-bit setup of "KV Café Ölstue" (a name), and
# - the 64-bit setup of "KV Setup Tour" whose folder, an earlier install's "Café" (the saver and the
#   uninstaller read it in ANSI), comes from the uninstall entry (imported as UTF-16, since a
#   command line under this locale cannot carry a character the code page lacks)
# end with exit code 2 and leave nothing behind.
#
#   setup_code_page.sh SETUP_PROGRAMS_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ -z "${KELVANE_WINE_SESSION:-}" ]; then
  exec "$root/scripts/wine-session.sh" "$0" "$@"
fi
programs=$1
status=0
refused() {  # SETUP PATTERN [ARGUMENT]
  LC_ALL=ru_RU.UTF-8 "$root/scripts/wine-run.sh" "$programs/$1" /S ${3:+"$3"}
  local code=$?
  local left
  left=$(find "$WINEPREFIX/drive_c/kvtest/code_page" "$WINEPREFIX/drive_c/windows/system32" -iname "$2" 2>/dev/null)
  if [ "$code" != 2 ] || [ -n "$left" ]; then
    echo "setup_code_page: $1 ${3:-}: exit code $code (expected 2); left behind: ${left:-nothing}" >&2
    status=1
  else
    echo "setup_code_page: $1 ${3:-} refused with exit code 2, nothing installed"
  fi
}
refused ansi.exe 'KV Caf*' '/D=C:\kvtest\code_page\saver'

mkdir -p "$WINEPREFIX/drive_c/kvtest/code_page"
{
  printf '\xff\xfe'
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\KV Setup Tour]' \
    '"DisplayName"="KV Setup Tour Screen Saver"' \
    '"InstallLocation"="C:\\kvtest\\code_page\\Café"' \
    '"UninstallString"="\"C:\\kvtest\\code_page\\Café\\uninstall.exe\""' | iconv -f UTF-8 -t UTF-16LE
} >"$WINEPREFIX/drive_c/kvtest/code_page/earlier.reg"
(cd "$WINEPREFIX/drive_c" && "$WINE" regedit /s 'C:\kvtest\code_page\earlier.reg') || status=1
refused tour.exe 'KV Setup Tour*'
[ -e "$WINEPREFIX/drive_c/kvtest/code_page/Café" ] && { echo "setup_code_page: the folder Café was made" >&2; status=1; }
exit $status
