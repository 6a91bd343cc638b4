#!/usr/bin/env bash
# Checks the Windows programs of a build: the machine type, that they import only system DLLs
# (the compiler's runtime is linked in statically), and that they import none of the calls that
# only newer Windows has (monitors, per-monitor DPI), which the programs look up at run time so
# that the 32-bit build still starts on Windows 95 and NT 4: a program importing one would not.
#   scripts/check-imports.sh BUILD_DIR i386|x86-64
set -euo pipefail
dir=$1 arch=$2
case "$arch" in i386) objdump=i686-w64-mingw32-objdump; format=pei-i386 ;; *) objdump=x86_64-w64-mingw32-objdump; format=pei-x86-64 ;; esac
# Calls that Windows 95 / NT 4 (monitors) or Windows before 8.1 / 10 (DPI) lack.
newer='^(EnumDisplayMonitors|GetMonitorInfo[AW]?|MonitorFrom(Point|Rect|Window)|GetDpiFor(Window|Monitor|System)|GetDpiForSystem|GetSystemDpiForProcess|(Get|Set)(Thread|Process)DpiAwarenessContext|GetWindowDpiAwarenessContext|GetAwarenessFromDpiAwarenessContext|AreDpiAwarenessContextsEqual|IsValidDpiAwarenessContext|SetProcessDpiAwareness|GetProcessDpiAwareness|SetProcessDPIAware|IsProcessDPIAware|AdjustWindowRectExForDpi|GetSystemMetricsForDpi|SystemParametersInfoForDpi|EnableNonClientDpiScaling|LogicalToPhysicalPointForPerMonitorDPI|PhysicalToLogicalPointForPerMonitorDPI|SetThreadDpiHostingBehavior)$'
allowed='^(kernel32|user32|gdi32|advapi32|shell32|comdlg32|winmm|opengl32|glu32|msvcrt|ole32|imm32|version)\.dll$'
status=0 count=0
for exe in "$dir"/*.exe "$dir"/*.scr; do
  [ -e "$exe" ] || continue
  count=$((count + 1))
  info=$($objdump -p "$exe")
  if ! grep -q "file format $format" <<<"$info"; then
    echo "FAIL $exe: not $format"; status=1
  fi
  while read -r dll; do
    if ! grep -qiE "$allowed" <<<"$dll"; then
      echo "FAIL $exe imports $dll"; status=1
    fi
  done < <(sed -n 's/^\s*DLL Name: //p' <<<"$info")
  # Import lines by name read "<hint> <name>" (with a leading vma column on some targets).
  for call in $(awk '/DLL Name:/ {inside=1; next} inside && /^\s*$/ {inside=0} inside && NF >= 2 {print $NF}' <<<"$info" |
                grep -E "$newer" || true); do
    echo "FAIL $exe imports $call, which older Windows lacks: look it up at run time"; status=1
  done
done
[ "$count" -gt 0 ] || { echo "FAIL no programs in $dir"; exit 1; }
[ $status = 0 ] && echo "$count programs in $dir import only system DLLs, and no call of newer Windows"
exit $status
