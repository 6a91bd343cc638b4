#!/usr/bin/env bash
# From photographs to a saver's setup program in one command: sets up the machine when something
# it needs is missing (or when --setup asks),
# builds the show tools and the saver, prepares the photographs (kvprepare), writes a show of them
# (kvshow) and packs it with its songs into a setup program (kvpack).
#
#   scripts/make-setup.sh --name NAME [--song FILE]... [--arch x86|amd64] [--publisher TEXT]
#                         [--banner TEXT] [--description TEXT] [--style book|card|pyramid|cube]
#                         [--pause SECONDS] [--compression lzma|zlib|none] [--force]
#                         [--fit pad|crop|stretch] [--max-side N] [--quality Q]
#                         [--order name|taken] [--caption none|date|name|FILE] [--strict]
#                         [--as-is] [--package-id ID] [--setup] OUT.exe PHOTO|FOLDER...
#
# Each photograph is turned upright by its orientation tag, fitted to the style's faces (--fit pad,
# the default, letterboxes; crop fills; stretch is the shape of old), its long side bounded
# (--max-side, default 4096, at --quality 90) and written as a baseline JPEG; a FOLDER stands for
# its JPEG, HEIC/HEIF, PNG, WebP and TIFF files (any case of extension; symbolic links to them too;
# not the "._" files a Mac leaves), folders in the order given, each in natural name order ("2"
# before "10") or, with --order taken, in the order they were taken. --caption writes along each
# photograph's bottom the date it was taken, its file's name without extension, or its line of
# FILE (UTF-8, one line per photograph in show order). A photograph that cannot be
# read is named and left out (--strict: refused). --as-is copies .jpg and .jpeg files into the show
# byte for byte, in the same order, as the saver gets them from a hand-prepared folder (and so
# takes none of the options that change them, --caption included).
# The show's title is NAME; its banner is NAME unless --banner says otherwise. The book (default)
# shows every photograph; a card, pyramid or cube shows the first 2, 5 or 6. --arch x86 (default)
# packs the 32-bit saver, what users get; amd64 the 64-bit one. Bad input: one line on standard
# error and exit code 2, nothing written. --package-id: see kvpack --help.
# The machine setup (scripts/setup.sh, which installs Debian packages and needs root) runs only when
# a tool or library the build needs is missing, or with --setup; otherwise nothing runs as root.
# KELVANE_PREBUILT=1 skips setup and the builds (the test command has just built everything).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '6,12p' "$0" | sed 's/^# \{0,1\}//' >&2; }
refuse() { echo "make-setup: $*" >&2; exit 2; }

name="" arch=x86 banner="" description="" style=book pause=3 force=() as_is=no run_setup=no captions=no
kvpack_options=() kvprepare_options=() songs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --name|--song|--arch|--publisher|--banner|--description|--style|--pause|--compression|\
    --fit|--max-side|--quality|--order|--caption|--package-id)
      [ $# -ge 2 ] || refuse "$1 needs a value"
      case "$1" in
        --name) name=$2 ;;
        --song) kvpack_options+=(--song "$2"); songs+=("$2") ;;
        --arch) arch=$2 ;;
        --publisher) kvpack_options+=(--publisher "$2") ;;
        --compression) kvpack_options+=(--compression "$2") ;;
        --package-id) kvpack_options+=(--package-id "$2") ;;
        --banner) banner=$2 ;;
        --description) description=$2 ;;
        --style) style=$2 ;;
        --pause) pause=$2 ;;
        --fit|--max-side|--quality|--order) kvprepare_options+=("$1" "$2") ;;
        --caption) kvprepare_options+=("$1" "$2"); [ "$2" = none ] || captions=yes ;;
      esac
      shift 2 ;;
    --force) force=(--force); shift ;;
    --strict) kvprepare_options+=(--strict); shift ;;
    --as-is) as_is=yes; shift ;;
    --setup) run_setup=yes; shift ;;
    -h|--help) usage; exit 0 ;;
    --) shift; break ;;
    -*) refuse "unknown option $1 (see --help)" ;;
    *) break ;;
  esac
done
[ -n "$name" ] || refuse "no --name: the saver's name, as the display control panel will list it"
case "$arch" in x86) win=win32 target=i686-w64-mingw32 ;; amd64) win=win64 target=x86_64-w64-mingw32 ;; *) refuse "--arch takes x86 or amd64, not $arch" ;; esac
case "$style" in book) faces=0 ;; card) faces=2 ;; pyramid) faces=5 ;; cube) faces=6 ;;
  *) refuse "--style takes book, card, pyramid or cube, not $style" ;; esac
[[ "$pause" =~ ^[0-9]+$ ]] && [ "$pause" -le 127 ] || refuse "--pause takes 0 to 127 seconds, not $pause"
[ $# -ge 2 ] || refuse "give OUT.exe and at least one photograph or folder (see --help)"
out=$1
shift
case "$out" in *.exe|*.EXE) ;; *) refuse "the setup program's name must end in .exe: $out" ;; esac

if [ "$as_is" = yes ]; then
  [ ${#kvprepare_options[@]} = 0 ] || refuse "--as-is takes the photographs as they are: no ${kvprepare_options[0]}"
  patterns=(-iname '*.jpg' -o -iname '*.jpeg') kinds=".jpg or .jpeg files"
else
  patterns=() kinds="photographs (.jpg, .jpeg, .heic, .heif, .hif, .png, .webp, .tif, .tiff)"
  for extension in jpg jpeg jpe heic heif hif png webp tif tiff; do
    patterns+=(${patterns[@]+-o} -iname "*.$extension")
  done
fi
photos=()
for item in "$@"; do
  if [ -d "$item" ]; then
    found=()
    # -L: a symbolic link is the file it leads to (a link that leads nowhere is left out).
    while IFS= read -r -d '' photo; do found+=("$photo"); done < <(
      find -L "$item" -maxdepth 1 -type f ! -name '._*' \( "${patterns[@]}" \) -print0 |
        LC_ALL=C sort -z -f -V)
    [ ${#found[@]} -gt 0 ] || refuse "no $kinds in the folder $item"
    photos+=("${found[@]}")
  elif [ -f "$item" ]; then
    photos+=("$item")
  else
    refuse "no photograph or folder $item"
  fi
done
[ ${#photos[@]} -le 1024 ] || refuse "${#photos[@]} photographs: a show holds at most 1024"

# What the builds below need and the machine lacks (the first such thing), or nothing.
missing_for_build() {
  local tool
  for tool in cmake ninja g++ pkg-config makensis "$target-g++"; do
    command -v "$tool" >/dev/null || { echo "$tool"; return; }
  done
  pkg-config --exists libturbojpeg libexif libheif libpng libwebp libwebpdemux libtiff-4 lcms2 ||
    { echo "the photograph libraries"; return; }
  pkg-config --exists pangocairo cairo fontconfig || { echo "Pango and Cairo (for captions)"; return; }
  if [ "$captions" = yes ]; then
    for font in "Noto Sans" "Noto Sans CJK JP"; do
      fc-list -q "$font" || { echo "the font $font"; return; }
    done
  fi
  [ -f "${KELVANE_CACHE:-/var/cache/kelvane}/libjpeg-turbo-$target/lib/libjpeg.a" ] ||
    echo "libjpeg-turbo for $target"
}

if [ "${KELVANE_PREBUILT:-}" != 1 ]; then
  missing=$(missing_for_build)
  if [ "$run_setup" = yes ] || [ -n "$missing" ]; then
    echo "make-setup: machine setup as root (${missing:+missing: $missing; }the first time takes some minutes)"
    if [ "$(id -u)" = 0 ]; then bash "$root/scripts/setup.sh"; else sudo bash "$root/scripts/setup.sh"; fi
  fi
  echo "make-setup: builds"
  for preset in native "$win"; do
    cmake --preset "$preset" -S "$root" >/dev/null
  done
  cmake --build "$root/build/native" --target kvshow kvpack kvprepare >/dev/null
  cmake --build "$root/build/$win" --target kelvane uninstall >/dev/null
fi
tools="$root/build/native/tools"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$as_is" = no ]; then
  # Progress on the terminal while it works, one line for each photograph left out, a summary.
  # The folders themselves are handed over: kvprepare collects and orders their photographs as
  # counted above.
  # The native build is sanitized: what fontconfig keeps to the end (for captions) is no leak of
  # ours.
  code=0
  LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/preparing/library_leaks.supp:print_suppressions=0} \
  "$tools/kvprepare" --style "$style" ${kvprepare_options[@]+"${kvprepare_options[@]}"} \
    "$work/pictures" "$@" || code=$?
  [ "$code" = 0 ] || exit "$code"
  photos=("$work"/pictures/*.jpg)
  [ ${#photos[@]} -le 1024 ] || refuse "${#photos[@]} photographs: a show holds at most 1024"
fi
# The photographs are named by their paths; one whose name starts with @ would read as an entry.
entries=()
for photo in "${photos[@]}"; do
  case "$photo" in /*) entries+=("$photo") ;; *) entries+=("./$photo") ;; esac
done
"$tools/kvshow" --faces "$faces" --pause "$pause" --title "$name" --banner "${banner:-$name}" \
  --description "$description" "$work/show.dat" "${entries[@]}" >/dev/null

# NSIS stores a setup program's data with 32-bit signed sizes: past 2 GiB it fails late, after
# minutes of compressing, or makes a setup program that does not install. Say so before building.
limit=$((2 * 1024 * 1024 * 1024 - 1))
total=0
for file in "$work/show.dat" "$root/build/$win/kelvane.scr" "$root/build/$win/uninstall.exe" \
            ${songs[@]+"${songs[@]}"}; do
  [ -f "$file" ] && total=$((total + $(stat -c %s -- "$file")))
done
[ "$total" -le "$limit" ] || refuse "the show and its songs come to $((total / 1048576)) MiB; a setup program holds at most 2048 MiB: use a smaller --max-side or fewer photographs"
"$tools/kvpack" --name "$name" --arch "$arch" --saver-dir "$root/build/$win" \
  ${kvpack_options[@]+"${kvpack_options[@]}"} ${force[@]+"${force[@]}"} "$out" "$work/show.dat"
