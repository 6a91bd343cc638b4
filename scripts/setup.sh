#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need, from Debian's packages; builds Wine's
# X11 driver with one fault of Debian's build mended (an OpenGL child window's frames never reach
# the X screen) into a private Wine tree, which the Wine session runs; and builds libjpeg-turbo
# (6b interface) static for both mingw-w64 targets. Both go into a cache folder. It also makes the
# 32-bit side of Wine run (32-bit Linux programs through qemu-i386, wine32:i386), so that the
# shipped 32-bit programs run as on 64-bit Windows; when that cannot be had it says what is missing
# and the 64-bit side still works.
# Idempotent: a second run checks and skips. Run as root on a fresh Debian bookworm machine.
#
#   scripts/setup.sh               everything
#   scripts/setup.sh --packages    the Debian packages only (what the native build and unit tests need)
set -euo pipefail

packages_only=no
case "${1:-}" in
  "") ;;
  --packages) packages_only=yes ;;
  *) echo "usage: scripts/setup.sh [--packages]" >&2; exit 2 ;;
esac

CACHE_DIR=${KELVANE_CACHE:-/var/cache/kelvane}
SCRIPT_DIR=$(cd "$(dirname "$0")" && pwd)
PACKAGES=(
  cmake ninja-build g++ pkg-config libgtest-dev libjpeg62-turbo-dev libjpeg-turbo-progs
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  nasm dpkg-dev
  clang libclang-rt-14-dev
  wine wine64 xvfb x11-apps x11-utils xdotool imagemagick
  pulseaudio sox lame gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  mate-backgrounds nsis
  xscreensaver xscreensaver-gl time
)

# Two monitors for the cases that need them (scripts/wine-session.sh with KELVANE_MONITORS): Xorg
# with the dummy video driver, its outputs arranged with xrandr, the root painted with xsetroot.
PACKAGES+=(xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils)

# Wine's X11 driver from Debian's source package (step 2): the generators, configure, the X headers.
PACKAGES+=(
  autoconf autotools-dev flex bison make patch perl python3 libxml-libxml-perl khronos-api
  libx11-dev libxext-dev libxcomposite-dev libxrender-dev libxrandr-dev libxi-dev libxcursor-dev
  libxinerama-dev libxxf86vm-dev libxfixes-dev libgl-dev libvulkan-dev
)

# kvprepare's image libraries: TurboJPEG (decode, encode, lossless turns), EXIF, HEIF (with its
# HEVC decoder and encoder), PNG, WebP, TIFF, stb's resampler and LittleCMS (colour profiles); for
# its captions Pango and Cairo, and Noto fonts for every script (CJK in their own package).
PACKAGES+=(
  libturbojpeg0-dev libexif-dev libheif-dev libpng-dev libwebp-dev libtiff-dev libstb-dev
  liblcms2-dev
  libpango1.0-dev libcairo2-dev fonts-noto-core fonts-noto-cjk
)

step() { echo "setup: $*"; }
fail() { echo "setup: FAILED: $*" >&2; exit 1; }
trap 'fail "line $LINENO: $BASH_COMMAND"' ERR

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

need_root() { [ "$(id -u)" = 0 ] || fail "$1 needs root (run: sudo $0)"; }

# 1. Debian packages. Two setups at once (two work trees, say) take turns: apt refuses a second
# client outright while the first holds its lock.
missing=$(missing_packages)
if [ -n "$missing" ]; then
  need_root "installing packages"
  mkdir -p "$CACHE_DIR"
  exec 8>"$CACHE_DIR/.packages.lock"
  flock 8
  missing=$(missing_packages)
fi
if [ -n "$missing" ]; then
  step "installing packages: $(echo $missing)"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
else
  step "all packages present"
fi
[ "$packages_only" = no ] || exit 0

# 2. The 32-bit side of Wine
#
# The kernel cannot execute 32-bit Linux programs, so Wine's 32-bit loader is handed to qemu-i386
# through binfmt_misc. bookworm's qemu 7.2 cannot map Wine's memory layout (it ignores
# MAP_FIXED_NOREPLACE); the qemu-user of the backports suite can, and its qemu-i386 is static.
# Only that one package is taken from the backports suite: a pin keeps every other package there
# out of reach. Then the i386 architecture, wine32:i386, and what building Wine's X11 driver for
# i386 needs. Anything that cannot be had is named in wine32_missing, and setup goes on with the
# 64-bit side alone.
QEMU_I386=/usr/bin/qemu-i386
BINFMT=/proc/sys/fs/binfmt_misc
# The usual i386 ELF magic and mask: executables and shared objects.
I386_ELF_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_ELF_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
I386_PACKAGES=(
  wine32:i386 gcc-multilib
  libx11-dev:i386 libxext-dev:i386 libxcomposite-dev:i386 libxrender-dev:i386 libxrandr-dev:i386
  libxi-dev:i386 libxcursor-dev:i386 libxinerama-dev:i386 libxxf86vm-dev:i386 libxfixes-dev:i386
  libgl-dev:i386 libvulkan-dev:i386
  # What the 64-bit side has for sound: the decoders of the 32-bit MPEG audio (MCI "MPEGVideo").
  gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386
)
wine32_missing=""
missing32() { wine32_missing=$1; echo "setup: 32-bit side: $1" >&2; }

installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'; }

# qemu-i386 of version 8 or later (the first to honour MAP_FIXED_NOREPLACE).
qemu_good() {
  [ -x "$QEMU_I386" ] || return 1
  local major
  major=$("$QEMU_I386" --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p')
  [ -n "$major" ] && [ "$major" -ge 8 ]
}

# A backports entry beside each apt source of the release itself, derived from it (so that no
# archive's host name is written here), and the pin.
ensure_backports_source() {
  local codename suite f
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || return 1
  suite=$codename-backports
  cat >/etc/apt/preferences.d/kelvane-backports <<PIN
# scripts/setup.sh of kelvane: only qemu-user is taken from $suite.
Package: *
Pin: release n=$suite
Pin-Priority: -10

Package: qemu-user
Pin: release n=$suite
Pin-Priority: 990
PIN
  if grep -rqsE "^[^#]*[[:space:]]$suite([[:space:]]|$)" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  step "adding a $suite entry derived from the existing apt sources (pinned to qemu-user)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    case "$f" in */kelvane-*) continue ;; esac
    # Each deb stanza whose suites name the release becomes a stanza for its backports suite.
    awk -v codename="$codename" -v suite="$suite" '
      function flush() {
        if (is_deb && has_release) { printf "%s", body; print "" }
        body = ""; is_deb = 0; has_release = 0
      }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) is_deb = 1; body = body "Types: deb\n"; next }
      /^Suites:/ {
        for (i = 2; i <= NF; i++) if ($i == codename) has_release = 1
        body = body "Suites: " suite "\n"; next
      }
      { body = body $0 "\n" }
      END { flush() }' "$f"
  done > /etc/apt/sources.list.d/kelvane-backports.sources
  if [ -f /etc/apt/sources.list ]; then
    awk -v codename="$codename" -v suite="$suite" \
      '$1 == "deb" { for (i = 3; i <= NF; i++) if ($i == codename) { $i = suite; print; break } }' \
      /etc/apt/sources.list > /etc/apt/sources.list.d/kelvane-backports.list
    [ -s /etc/apt/sources.list.d/kelvane-backports.list ] || rm -f /etc/apt/sources.list.d/kelvane-backports.list
  fi
  grep -qs . /etc/apt/sources.list.d/kelvane-backports.sources /etc/apt/sources.list.d/kelvane-backports.list
}

# An enabled binfmt_misc entry for i386 ELF files.
i386_registered() {
  local f
  for f in "$BINFMT"/*; do
    case "${f##*/}" in register|status) continue ;; esac
    grep -qx enabled "$f" 2>/dev/null &&
      grep -q '^magic 7f454c4601010100000000000000000002000300$' "$f" && return 0
  done
  return 1
}

ensure_i386_binfmt() {
  if [ ! -e "$BINFMT/register" ]; then
    mount -t binfmt_misc binfmt_misc "$BINFMT" 2>/dev/null ||
      { missing32 "binfmt_misc cannot be mounted on $BINFMT (a container without that right?)"; return 1; }
  fi
  i386_registered && return 0
  step "registering $QEMU_I386 for i386 ELF files with binfmt_misc"
  echo ":qemu-i386:M::$I386_ELF_MAGIC:$I386_ELF_MASK:$QEMU_I386:F" >"$BINFMT/register" 2>/dev/null ||
    { missing32 "registering $QEMU_I386 with binfmt_misc failed"; return 1; }
}

setup_wine32() {
  exec 8>"$CACHE_DIR/.packages.lock"
  flock 8
  if ! qemu_good; then
    step "installing qemu-user from the backports suite"
    ensure_backports_source || { missing32 "no backports entry could be derived from the apt sources"; return 1; }
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends qemu-user >/dev/null ||
      { missing32 "qemu-user could not be installed from the backports suite"; return 1; }
    qemu_good || { missing32 "$QEMU_I386 is missing or older than 8 (bookworm's 7.2 cannot run Wine)"; return 1; }
  fi
  ensure_i386_binfmt || return 1
  local missing="" p
  for p in "${I386_PACKAGES[@]}"; do installed "$p" || missing="$missing $p"; done
  if [ -n "$missing" ]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      step "adding the i386 architecture"
      dpkg --add-architecture i386
    fi
    step "installing the 32-bit packages:$missing"
    apt-get update -qq
    # wine32 must be of the installed Wine's version.
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null ||
      { missing32 "the i386 packages could not be installed:$missing"; return 1; }
  fi
  /usr/lib/wine/wine --version >/dev/null 2>&1 ||
    { missing32 "Wine's 32-bit loader does not start through $QEMU_I386"; return 1; }
  flock -u 8
}

if [ "$(id -u)" = 0 ]; then
  mkdir -p "$CACHE_DIR"
  setup_wine32 || true
  exec 8>&-
  [ -n "$wine32_missing" ] || step "32-bit side: qemu-i386 $("$QEMU_I386" --version | sed -n 's/^qemu-i386 version \([^ ]*\).*/\1/p'), i386 registered, wine32 installed"
elif ! qemu_good || [ ! -e "$BINFMT/register" ] || ! i386_registered || ! installed wine32:i386; then
  missing32 "needs root to install qemu-user, register i386 with binfmt_misc and install wine32:i386 (run: sudo $0)"
fi

# apt-get source needs deb-src entries: derive them from the machine's own sources.
ensure_source_entries() {
  apt-get source --print-uris "$1" >/dev/null 2>&1 && return 0
  step "adding deb-src entries derived from the existing apt sources"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    case "$f" in */kelvane-*) continue ;; esac
    grep -q '^Types:.*deb-src' "$f" && continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f"
    echo
  done > /etc/apt/sources.list.d/kelvane-src.sources
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > /etc/apt/sources.list.d/kelvane-src.list || true
  fi
  apt-get update -qq
}

# 3. Wine with a mended X11 driver, in a private tree
#
# Debian's Wine 8.0 gives an OpenGL child window's device context X drawable 0: the hunk of
# debian/patches/warnings/uninitialized-variables.patch in X11DRV_GetDC (dlls/winex11.drv/window.c)
# presets the drawable with the top-level window's, lets the ancestor loop overwrite it with 0 (a
# child has no X window of its own) and then tests it against the top-level window, so the fallback
# to the top-level window is never taken. Wine draws a GL child offscreen and copies every frame
# into that drawable at SwapBuffers, and each copy fails: the scene area stays black on the screen.
# This step rebuilds the driver's Unix library (winex11.so) from Debian's source package of the
# installed Wine with that hunk reverted and nothing else changed, and places it in a tree of hard
# links to the installed Wine (lib/wine, lib/<multiarch>/wine, share/wine), which
# scripts/wine-session.sh runs. The system's Wine is not touched.
MENDED_WINE_DIR=$CACHE_DIR/wine-mended
# Each architecture's Unix libraries: the 64-bit side always, the 32-bit side with wine32:i386.
multiarch_of() { case "$1" in x86_64) echo x86_64-linux-gnu ;; i386) echo i386-linux-gnu ;; esac; }
unix_dir_of() { echo "/usr/lib/$(multiarch_of "$1")/wine/$1-unix"; }

# The same dynamic symbols and the same libraries loaded at run time as the installed driver: the
# configuration found the same X extensions.
same_driver_interface() {
  local ours=$1 theirs kind
  theirs=$(unix_dir_of "$2")/winex11.so
  for kind in --defined-only --undefined-only; do
    cmp -s <(nm -D "$kind" "$ours" | awk '{print $NF}' | sort) \
           <(nm -D "$kind" "$theirs" | awk '{print $NF}' | sort) || return 1
  done
  cmp -s <(strings "$ours" | grep -E '^lib[A-Za-z0-9_+-]+\.so' | sort -u) \
         <(strings "$theirs" | grep -E '^lib[A-Za-z0-9_+-]+\.so' | sort -u)
}

# Runs the GL child probe built for an architecture with the Wine of a tree on a private Xvfb and
# a throw-away 64-bit prefix (a 32-bit probe goes through the 32-bit loader, as on 64-bit Windows)
# and reads the X screen: the child's green must show in the middle, the parent's black outside it.
probe_mended_wine() {
  local tree=$1 work=$2 arch=$3 xvfb_pid probe_pid display pixels="" i cc tries=240
  local bin=$tree/lib/wine
  case "$arch" in
    x86_64) cc=x86_64-w64-mingw32-gcc ;;
    # Emulated: the prefix's 32-bit half boots slower.
    i386) cc=i686-w64-mingw32-gcc; tries=720 ;;
  esac
  "$cc" -O2 -Wall -mwindows -o "$work/gl_child_probe.exe" \
    "$SCRIPT_DIR/gl_child_probe_win.c" -lopengl32 -lgdi32 || fail "compiling the GL child probe for $arch"
  rm -rf "$work/prefix" "$work/display"
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  display=":$(tr -d '\n' <"$work/display")"
  [ "$display" != ":" ] || { kill "$xvfb_pid"; fail "Xvfb did not start for the GL child probe"; }
  (
    export DISPLAY=$display WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all \
      WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINESERVER=$bin/wineserver64
    "$bin/wine64" "$work/gl_child_probe.exe" 60 </dev/null >/dev/null 2>&1 &
    probe_pid=$!
    # The first run boots the prefix (about 10 s); then the child draws ten frames a second.
    for i in $(seq "$tries"); do
      pixels=$(xwd -root -display "$display" -silent 2>/dev/null |
        convert xwd:- -format '%[hex:p{320,240}] %[hex:p{170,130}] %[hex:p{20,20}]' info: 2>/dev/null) || true
      [ "$pixels" = "00FF00 00FF00 000000" ] && break
      kill -0 "$probe_pid" 2>/dev/null || break
      sleep 0.25
    done
    "$WINESERVER" -k 2>/dev/null || true
    wait "$probe_pid" 2>/dev/null || true
    echo "$pixels" >"$work/probe-pixels"
  )
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  pixels=$(cat "$work/probe-pixels")
  [ "$pixels" = "00FF00 00FF00 000000" ] ||
    fail "the mended $arch X11 driver does not show an OpenGL child window on the X screen (middle, child corner, parent: ${pixels:-no capture}; expected 00FF00 00FF00 000000)"
}

# Runs a function in a subshell that stops at its first failing command, with its output in a log;
# a failure shows the log's end and fails setup with the message.
logged() {
  local log=$1 message=$2 rc
  shift 2
  set +e
  (set -e; "$@") >"$log" 2>&1
  rc=$?
  set -e
  [ "$rc" = 0 ] || { tail -20 "$log" >&2; fail "$message"; }
}

generate_wine_sources() {
  cd "$1"
  # The generated files of debian/rules that this library includes: the server protocol, the
  # OpenGL and Vulkan driver interfaces.
  ./debian/scripts/generate server/trace.generated make_requests
  ./debian/scripts/generate server/request.generated make_requests
  ./tools/make_requests
  (cd dlls/opengl32 && ./make_opengl)
  (cd dlls/winevulkan && ./make_vulkan -x /usr/share/vulkan/registry/vk.xml)
  ln -sf /usr/share/misc/config.sub tools
  ln -sf /usr/share/misc/config.guess tools
  grep -E '^\s+ln -sf \.\./\.\./\S+\.svg \S+$' debian/rules | sed 's/^\s*//' | sh -e
  # tools/make_unicode (minutes) writes Unicode tables for gdi32, dwrite, win32u and wineps and
  # the nls files; none of them is part of this library, but the makefile generator scans every
  # listed source, so empty stand-ins take their place.
  local f
  for f in $(sed -n '/^# main routine/,$p' tools/make_unicode | grep -oE '"dlls/[^"]+"' | tr -d '"'); do
    case "$f" in *.c) ;; *.*) continue ;; *) f=$f.c ;; esac
    [ -e "$f" ] || : >"$f"
  done
  for f in $(grep -oE '\S+\.nls' nls/Makefile.in); do [ -e "nls/$f" ] || : >"nls/$f"; done
  autoreconf -f
}

# On an x86_64 machine, Wine's configure builds the 32-bit side with -m32 unless told --enable-win64;
# the i386 X libraries are found through their own pkg-config folder.
configure_wine() {
  cd "$1"
  case "$2" in
    x86_64) ./configure --enable-win64 --without-mingw --disable-tests --without-freetype --without-gettext ;;
    i386) PKG_CONFIG_LIBDIR=/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig \
            ./configure --without-mingw --disable-tests --without-freetype --without-gettext ;;
  esac
}

# The library links against the installed ntdll.so and win32u.so of the same version, which make
# takes as they are (-o) instead of building them.
# Wine's makefile has two bison rules per grammar, one for the .tab.h and one for the .tab.c, and
# each writes both files: in a parallel build the second run rewrites the header while a scanner
# that includes it is being compiled ("unterminated #ifndef"). So the tools' grammars are made first,
# one at a time, and each .tab.c is then left newer than its header, so that the parallel build
# runs bison no more.
make_x11_driver() {
  cd "$1"
  local unix_dir
  unix_dir=$(unix_dir_of "$2")
  cp "$unix_dir/ntdll.so" dlls/ntdll/ntdll.so
  cp "$unix_dir/win32u.so" dlls/win32u/win32u.so
  local grammars
  grammars=$(sed -n 's/^\(tools\/[^ :]*\.tab\.c\):.*/\1/p' Makefile)
  [ -n "$grammars" ] || { echo "no grammar of Wine's tools found in the Makefile" >&2; return 1; }
  # shellcheck disable=SC2086
  make -j1 $grammars && touch $grammars || return 1
  make -j"$(nproc)" -o dlls/ntdll/ntdll.so -o dlls/win32u/win32u.so dlls/winex11.drv/winex11.so
}

# Hard links where the cache shares the file system with /usr, a copy elsewhere.
link_or_copy() {
  cp -al "$1" "$2" 2>/dev/null || { rm -rf "$2"; cp -a "$1" "$2"; }
}

# Builds the driver of one architecture from a copy of the prepared source and puts it into the
# tree in place of the installed one, with that architecture's installed Wine linked beside it.
build_driver_into_tree() {
  local arch=$1 prepared=$2 tree=$3 work=$4 src multiarch
  src=$work/wine-$arch
  multiarch=$(multiarch_of "$arch")
  rm -rf "$src"
  cp -a "$prepared" "$src"
  step "configuring Wine ($arch, Unix side only)"
  logged "$work/configure-$arch.log" "configuring Wine for $arch" configure_wine "$src" "$arch"
  step "building winex11.so ($arch)"
  logged "$work/build-$arch.log" "building winex11.so for $arch" make_x11_driver "$src" "$arch"
  same_driver_interface "$src/dlls/winex11.drv/winex11.so" "$arch" ||
    fail "the rebuilt $arch winex11.so differs from the installed one in its symbols or X libraries"

  step "adding the $arch Wine to the tree (hard links to the installed Wine, the mended winex11.so)"
  mkdir -p "$tree/lib/wine" "$tree/lib/$multiarch"
  # The loaders of both architectures share lib/wine: add this one's, keep what is there.
  cp -aln /usr/lib/wine/. "$tree/lib/wine/" 2>/dev/null || cp -an /usr/lib/wine/. "$tree/lib/wine/"
  rm -rf "$tree/lib/$multiarch/wine"
  link_or_copy "/usr/lib/$multiarch/wine" "$tree/lib/$multiarch/wine"
  [ -e "$tree/share/wine" ] || ln -s /usr/share/wine "$tree/share/wine"
  # Unlink first: the name is a hard link to the system's file.
  rm -f "$tree/lib/$multiarch/wine/$arch-unix/winex11.so"
  strip --strip-unneeded -o "$tree/lib/$multiarch/wine/$arch-unix/winex11.so" \
    "$src/dlls/winex11.drv/winex11.so"
  rm -rf "$src"
}

# The tree holds the 64-bit Wine always (stamp .built-VERSION) and the 32-bit Wine when wine32 is
# installed and runs (stamp .built-i386-VERSION). A missing half is built and added to a copy of
# the tree, which replaces the tree once its probe has passed.
build_mended_wine() {
  local wine_version upstream work prepared hunk tree archs=() arch
  # One line per installed architecture (libwine:amd64 and libwine:i386 when both Wines are
  # installed), always of one version: take it once.
  wine_version=$(dpkg-query -W -f='${source:Version}\n' libwine | sort -u | head -n 1)   # e.g. 8.0~repack-4
  upstream=${wine_version#*:}; upstream=${upstream%-*}            # e.g. 8.0~repack
  [ -f "$MENDED_WINE_DIR/.built-$wine_version" ] || archs+=(x86_64)
  # A new 64-bit half starts a new tree, which then needs its 32-bit half too.
  if [ -z "$wine32_missing" ] &&
     { [ ${#archs[@]} -gt 0 ] || [ ! -f "$MENDED_WINE_DIR/.built-i386-$wine_version" ]; }; then
    archs+=(i386)
  fi
  if [ ${#archs[@]} -eq 0 ]; then
    step "Wine $wine_version with the mended X11 driver already in $MENDED_WINE_DIR"
    return 0
  fi
  need_root "building Wine's X11 driver"
  mkdir -p "$CACHE_DIR"
  ensure_source_entries "wine=$wine_version"

  work=$CACHE_DIR/build-wine-x11
  prepared=$work/wine-$upstream
  rm -rf "$work"; mkdir -p "$work"
  step "fetching source package wine=$wine_version"
  (cd "$work" && apt-get source -qq "wine=$wine_version" >/dev/null 2>&1) || fail "apt-get source wine=$wine_version"
  [ -f "$prepared/configure.ac" ] || fail "source package did not unpack into $prepared"
  rm -f "$work"/*.tar.* "$work"/*.dsc

  # That one hunk, taken from Debian's own patch and applied in reverse.
  hunk=$work/x11drv-getdc.patch
  awk '/^--- a\// { keep = ($2 == "a/dlls/winex11.drv/window.c") } keep' \
    "$prepared/debian/patches/warnings/uninitialized-variables.patch" >"$hunk"
  grep -q 'escape.drawable != top_window' "$hunk" ||
    fail "wine $wine_version: uninitialized-variables.patch has no X11DRV_GetDC hunk to revert"
  (cd "$prepared" && patch -R -p1 --quiet --no-backup-if-mismatch <"$hunk") ||
    fail "wine $wine_version: the X11DRV_GetDC hunk does not revert cleanly"

  step "generating the sources Wine's X11 driver needs"
  logged "$work/generate.log" "generating Wine's sources" generate_wine_sources "$prepared"

  tree=$work/tree
  if [ "${archs[0]}" = x86_64 ]; then
    mkdir -p "$tree/share"
  else
    # The 64-bit half is built: copy it (hard links) and add the 32-bit half.
    cp -a -l "$MENDED_WINE_DIR" "$tree"
  fi
  for arch in "${archs[@]}"; do
    build_driver_into_tree "$arch" "$prepared" "$tree" "$work"
  done
  for arch in "${archs[@]}"; do
    step "probing: an OpenGL child window of a $arch program on the X screen"
    probe_mended_wine "$tree" "$work" "$arch"
    case "$arch" in
      x86_64) touch "$tree/.built-$wine_version" ;;
      i386) touch "$tree/.built-i386-$wine_version" ;;
    esac
  done

  rm -rf "$MENDED_WINE_DIR"
  mv "$tree" "$MENDED_WINE_DIR"
  rm -rf "$work"
  step "Wine $wine_version with the mended X11 driver (${archs[*]} built now) ready in $MENDED_WINE_DIR"
}

# Two setups at once (worktrees of one machine) build the tree once: the second waits here.
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$CACHE_DIR"
  exec 9>"$CACHE_DIR/.wine-mended.lock"
  flock 9
fi
build_mended_wine
[ -z "$wine32_missing" ] || step "WARNING: 32-bit Windows programs cannot run here: $wine32_missing"

# 4. libjpeg-turbo for mingw, from the source package of the native version
jpeg_version=$(dpkg-query -W -f='${Version}\n' libjpeg62-turbo-dev | sort -u | head -n 1)   # e.g. 1:2.1.5-2
upstream=${jpeg_version#*:}; upstream=${upstream%-*}                  # e.g. 2.1.5
stamp_of() { echo "$CACHE_DIR/libjpeg-turbo-$1/.built-$jpeg_version"; }

targets=()
for t in i686-w64-mingw32 x86_64-w64-mingw32; do
  [ -f "$(stamp_of "$t")" ] || targets+=("$t")
done

if [ ${#targets[@]} -eq 0 ]; then
  step "libjpeg-turbo $jpeg_version for mingw already in $CACHE_DIR"
  exit 0
fi

need_root "fetching the libjpeg-turbo source package"
mkdir -p "$CACHE_DIR"

ensure_source_entries "libjpeg-turbo=$jpeg_version"

src_root="$CACHE_DIR/src"
src_dir="$src_root/libjpeg-turbo-$upstream"
if [ ! -f "$src_dir/CMakeLists.txt" ]; then
  step "fetching source package libjpeg-turbo=$jpeg_version"
  rm -rf "$src_root"; mkdir -p "$src_root"
  (cd "$src_root" && apt-get source -qq "libjpeg-turbo=$jpeg_version" >/dev/null)
  [ -f "$src_dir/CMakeLists.txt" ] || fail "source package did not unpack into $src_dir"
fi

for t in "${targets[@]}"; do
  prefix="$CACHE_DIR/libjpeg-turbo-$t"
  bdir="$CACHE_DIR/build-$t"
  # The project's own toolchain files (cmake/mingw-i686.cmake, cmake/mingw-x86_64.cmake).
  toolchain=$SCRIPT_DIR/../cmake/mingw-${t%%-w64-mingw32}.cmake
  step "building libjpeg-turbo $upstream static for $t"
  rm -rf "$bdir" "$prefix"; mkdir -p "$bdir"
  cmake -S "$src_dir" -B "$bdir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR:PATH=lib \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF \
    -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON >"$bdir/configure.log" 2>&1 \
    || { tail -20 "$bdir/configure.log" >&2; fail "configuring libjpeg-turbo for $t"; }
  cmake --build "$bdir" --target install >"$bdir/build.log" 2>&1 \
    || { tail -20 "$bdir/build.log" >&2; fail "building libjpeg-turbo for $t"; }
  grep -q 'JPEG_LIB_VERSION *62' "$prefix/include/jconfig.h" || fail "$t build is not the 6b interface"
  touch "$(stamp_of "$t")"
  rm -rf "$bdir"
done
step "libjpeg-turbo for mingw ready in $CACHE_DIR"
