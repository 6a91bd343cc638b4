#!/usr/bin/env bash
# Runs one command inside a Wine session of its own: a private Xvfb display on a free number, a
# private Wine prefix (a copy of a prefix booted once and cached under build/wine/) with a persistent
# wineserver, and a private PulseAudio server with one null sink (sound plays in real time without a
# sound card). Wine is the tree that scripts/setup.sh makes (see below). All three are stopped at the
# end, also on failure or interrupt; nothing else is touched. Inside, DISPLAY, WINE, WINESERVER,
# WINEPREFIX, PULSE_SERVER and KELVANE_WINE_SESSION are set.
#
#   scripts/wine-session.sh COMMAND [ARGS...]
#
# With KELVANE_MONITORS="PRIMARY SECOND SIDE" (sizes WxH, SIDE right, left, above or below; as
# root) the display has two monitors instead: Xvfb cannot place heads apart, so it is Xorg with the
# dummy video driver on the first free display from :${KELVANE_DISPLAY_FIRST:-71} to :79, its outputs
# DUMMY0 (the primary) and DUMMY1 sized and placed with xrandr, the screen exactly their union, and
# the root painted #ff00ff, so that a screenshot tells any desktop pixel from the saver's black.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
wine_dir=${KELVANE_WINE_DIR:-$root/build/wine}

say() { echo "wine-session: $*" >&2; }

# Wine runs from the tree that scripts/setup.sh makes: the installed Wine, hard-linked, with its X11
# driver rebuilt so that an OpenGL child window's frames reach the X screen (Debian's own build
# leaves them black). WINE and WINESERVER set by the caller are used as they are.
if [ -z "${WINE:-}" ]; then
  # One line per installed Wine architecture, of one version.
  wine_version=$(dpkg-query -W -f='${source:Version}\n' libwine 2>/dev/null | sort -u | head -n 1) || wine_version=""
  mended=${KELVANE_CACHE:-/var/cache/kelvane}/wine-mended
  if [ -z "$wine_version" ] || [ ! -f "$mended/.built-$wine_version" ]; then
    say "no Wine with the mended X11 driver for Wine ${wine_version:-(not installed)} in $mended: run scripts/setup.sh"
    exit 1
  fi
  WINE=$mended/lib/wine/wine64
  WINESERVER=${WINESERVER:-$mended/lib/wine/wineserver64}
  # The 32-bit side: wine64 hands a 32-bit program to the 32-bit loader beside it, which the kernel
  # runs through qemu-i386 (binfmt_misc). Without it the session still runs 64-bit programs; what is
  # missing is said once here and again by wine-run.sh for each 32-bit program.
  if [ ! -f "$mended/.built-i386-$wine_version" ]; then
    wine32_missing="no 32-bit Wine in $mended (wine32:i386 and qemu-i386 not set up: run scripts/setup.sh)"
  elif ! "$mended/lib/wine/wine" --version >/dev/null 2>&1; then
    wine32_missing="Wine's 32-bit loader does not start (i386 not registered with binfmt_misc after a reboot? run scripts/setup.sh)"
  fi
fi
if [ -n "${wine32_missing:-}" ]; then
  say "32-bit programs cannot run: $wine32_missing"
  export KELVANE_WINE32_MISSING=$wine32_missing
fi
export WINE
export WINESERVER=${WINESERVER:-$(dirname "$WINE")/wineserver64}
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver)
export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

xvfb_pid=""
xorg_dir=""
prefix=""
pulse_pid=""
pulse_dir=""
cleanup() {
  local rc=$?
  trap - EXIT INT TERM
  if [ -n "$prefix" ] && [ -d "$prefix" ]; then
    # Kills the server of this prefix and every process in it; other prefixes are not touched.
    WINEPREFIX=$prefix "$WINESERVER" -k 2>/dev/null || true
  fi
  if [ -n "$pulse_pid" ]; then
    kill "$pulse_pid" 2>/dev/null || true
    wait "$pulse_pid" 2>/dev/null || true
  fi
  [ -z "$pulse_dir" ] || rm -rf "$pulse_dir"
  [ -z "$prefix" ] || rm -rf "$prefix"
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  [ -z "$xorg_dir" ] || rm -rf "$xorg_dir"
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The name of a mode of size WxH for the output, added to it: the server's own of that name, or
# one made with cvt's 60 Hz mode line.
output_mode() {
  local output=$1 size=$2 name=$2
  if ! xrandr | grep -qE "^ +$size "; then
    name="kv$size"
    xrandr | grep -qE "^ +$name " ||
      xrandr --newmode "$name" $(cvt "${size%x*}" "${size#*x}" 60 | sed -n 's/^Modeline "[^"]*" *//p')
  fi
  xrandr --addmode "$output" "$name" 2>/dev/null || true
  echo "$name"
}

# Two monitors on Xorg's dummy driver (see the top); DISPLAY is set, xvfb_pid is the server's.
start_two_monitors() {
  local primary second side
  read -r primary second side <<<"$KELVANE_MONITORS"
  case "$primary $second" in *[0-9]x[0-9]*" "*[0-9]x[0-9]*) ;; *) say "KELVANE_MONITORS: sizes WxH"; exit 2 ;; esac
  local pw=${primary%x*} ph=${primary#*x} sw=${second%x*} sh=${second#*x} ppos spos fb
  case "$side" in
    right) ppos=0x0; spos=${pw}x0; fb=$((pw + sw))x$((ph > sh ? ph : sh)) ;;
    left) ppos=${sw}x0; spos=0x0; fb=$((pw + sw))x$((ph > sh ? ph : sh)) ;;
    below) ppos=0x0; spos=0x${ph}; fb=$((pw > sw ? pw : sw))x$((ph + sh)) ;;
    above) ppos=0x${sh}; spos=0x0; fb=$((pw > sw ? pw : sw))x$((ph + sh)) ;;
    *) say "KELVANE_MONITORS: the side is right, left, above or below"; exit 2 ;;
  esac
  [ "$(id -u)" = 0 ] || { say "two monitors need Xorg, which runs as root"; exit 1; }
  command -v Xorg >/dev/null && command -v xrandr >/dev/null ||
    { say "no Xorg or xrandr for two monitors: run scripts/setup.sh"; exit 1; }
  xorg_dir=$(mktemp -d "$wine_dir/xorg.XXXXXX")
  # No input devices of its own (the cases send input through Wine), no console switching.
  cat >"$xorg_dir/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2160
  EndSubSection
EndSection
Section "ServerLayout"
  Identifier "layout"
  Screen "screen"
EndSection
CONF
  local n started=""
  for n in $(seq "${KELVANE_DISPLAY_FIRST:-71}" 79); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xorg ":$n" -config "$xorg_dir/xorg.conf" -noreset -nolisten tcp -logfile "$xorg_dir/xorg.log" \
      </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do
      [ -S "/tmp/.X11-unix/X$n" ] && DISPLAY=":$n" xrandr >/dev/null 2>&1 && { started=$n; break; }
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$started" ] && break
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  [ -n "$started" ] || { say "Xorg did not start: $(grep -F '(EE)' "$xorg_dir/xorg.log" 2>/dev/null | tail -n 2)"; exit 1; }
  export DISPLAY=":$started"
  # Each output takes the server's own mode of its size where there is one (Wine lists a monitor
  # whose mode was added with --newmode as no monitor at all), else a mode made for it.
  local primary_mode second_mode
  primary_mode=$(output_mode DUMMY0 "$primary")
  second_mode=$(output_mode DUMMY1 "$second")
  xrandr --fb "$fb" --output DUMMY0 --mode "$primary_mode" --pos "$ppos" --primary \
    --output DUMMY1 --mode "$second_mode" --pos "$spos"
  xsetroot -solid '#ff00ff'
  say "two monitors on $DISPLAY: $primary at $ppos (primary), $second at $spos, screen $fb"
}

mkdir -p "$wine_dir"
if [ -n "${KELVANE_MONITORS:-}" ]; then
  start_two_monitors
else
  # A private display: Xvfb picks a free number itself and writes it to the file descriptor.
  display_file=$(mktemp "$wine_dir/display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 ${KELVANE_SCREEN:-1024x768x24} -nolisten tcp -noreset \
    3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.05; done
  [ -s "$display_file" ] || { say "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(tr -d '\n' <"$display_file")"
  rm -f "$display_file"
fi

# The cached base prefix, booted once (under a lock, in case two sessions start together).
base=$wine_dir/base
(
  flock 9
  # The stamp names the prefix's settings: change it when they change, so cached bases boot again.
  # A prefix booted without the 32-bit side lacks that side's setup: boot again once it is there.
  stamp=$base/.kelvane-booted-3${KELVANE_WINE32_MISSING:+-64only}
  if [ ! -f "$stamp" ]; then
    say "booting a Wine prefix in $base (once)"
    # Seen once on a fresh machine: the first boot ended with 53 (a program of the boot failed to
    # start) and the same boot passed when run again. The boot is Wine's, not ours: a second try
    # in a clean folder, said on standard error; two failures end the session.
    for attempt in 1 2; do
      rm -rf "$base"
      WINEPREFIX=$base "$WINE" wineboot -i >"$wine_dir/boot.log" 2>&1 && break
      boot_rc=$?
      WINEPREFIX=$base "$WINESERVER" -k 2>/dev/null || true
      say "the prefix's boot failed with $boot_rc: $(tail -n 3 "$wine_dir/boot.log" | tr '\n' ' ')"
      [ "$attempt" = 1 ] || exit 1
      say "booting it again"
    done
    # No window manager: unmanaged windows hide and close without a 2 s delay.
    WINEPREFIX=$base "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    # A program that faults is ended with its backtrace on standard error; the crash dialog would
    # wait for a click on a display nobody looks at.
    WINEPREFIX=$base "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    WINEPREFIX=$base "$WINESERVER" -w
    touch "$stamp"
  fi
) 9>"$wine_dir/.boot-lock"

prefix=$(mktemp -d "$wine_dir/run.XXXXXX")
cp -a "$base/." "$prefix/"
export WINEPREFIX=$prefix
"$WINESERVER" -p

# A private sound server: one null sink, reached through a socket of its own. It runs with its own
# home and runtime folders, no display and no session bus, so it reads and writes nothing of the
# user's; Wine's sound driver finds it through PULSE_SERVER and never starts a server of its own.
start_pulse() {
  command -v pulseaudio >/dev/null || { say "no pulseaudio: the session has no sound"; return 0; }
  pulse_dir="$prefix/pulse"
  # A Unix socket path holds at most 107 bytes.
  if [ ${#pulse_dir} -gt 90 ]; then pulse_dir=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-pulse.XXXXXX"); fi
  mkdir -p "$pulse_dir/home" "$pulse_dir/runtime" "$pulse_dir/state"
  local socket="$pulse_dir/socket"
  printf '%s\n' 'load-module module-null-sink sink_name=kelvane' \
    "load-module module-native-protocol-unix auth-anonymous=1 socket=$socket" >"$pulse_dir/server.pa"
  printf '%s\n' 'autospawn = no' >"$pulse_dir/client.conf"
  env -u DISPLAY HOME="$pulse_dir/home" PULSE_RUNTIME_PATH="$pulse_dir/runtime" \
    PULSE_STATE_PATH="$pulse_dir/state" DBUS_SESSION_BUS_ADDRESS=disabled: \
    pulseaudio --daemonize=no -n -F "$pulse_dir/server.pa" --exit-idle-time=-1 --use-pid-file=no \
    >"$pulse_dir/log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.05; done
  if [ ! -S "$socket" ]; then
    say "PulseAudio did not start, the session has no sound: $(tail -n 3 "$pulse_dir/log" 2>/dev/null)"
    return 0
  fi
  export PULSE_SERVER="unix:$socket" PULSE_CLIENTCONFIG="$pulse_dir/client.conf"
}
start_pulse

# Wine's service programs start with the first program of a session and live as long as the
# server; start them here with no inherited output, or they would hold the caller's pipes open
# (ctest then waits for them until its timeout).
"$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
if [ -n "${KELVANE_MONITORS:-}" ]; then
  # Wine's desktop process lists the monitors again when the screen's layout changes, and until
  # then goes by the list the prefix holds (one monitor): the second output's mode set once more,
  # with that process running, is such a change.
  xrandr --output DUMMY1 --mode "$(xrandr | awk '/^DUMMY1 /{on=1; next} /^[^ ]/{on=0} on && /\*/{print $1; exit}')"
  sleep 1
fi
export KELVANE_WINE_SESSION=1

"$@"
