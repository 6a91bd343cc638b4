#!/usr/bin/env bash
# scripts/make-setup.sh on this build (KELVANE_PREBUILT): a folder of photographs and a loose one
# become a 32-bit setup program, prepared (upright, letterboxed, captioned when asked) by default and byte for byte with
# --as-is, each folder in natural name order, symbolic links to photographs taken, a Mac's "._"
# files not; a broken photograph is named and left out; bad input gets one line, exit code 2, and
# nothing written.
#
#   make_setup_test.sh TOOLS_DIR
set -uo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
tools=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KELVANE_PREBUILT=1
export LSAN_OPTIONS=suppressions=$root/tools/preparing/library_leaks.supp:print_suppressions=0
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/photos" "$work/empty"
for i in 0 1 2 10; do "$tools/kvpicture" --width 64 --height 48 --index "$i" "$work/photos/p$i.jpg" >/dev/null; done
"$tools/kvpicture" --width 64 --height 48 --index 3 "$work/loose.JPEG" >/dev/null
"$tools/kvpicture" --width 64 --height 48 --index 5 "$work/elsewhere.jpg" >/dev/null
ln -s ../elsewhere.jpg "$work/photos/p3.jpg"
printf '\0\5\26\7 Mac' >"$work/photos/._p1.jpg"
# Photographs as a phone leaves them: one taken in portrait (stored landscape, tagged 6), a PNG, a
# file that is no picture.
mkdir -p "$work/phone"
"$tools/kvpicture" --width 64 --height 48 --index 4 "$work/stored.jpg" >/dev/null
"$tools/kvtag" 6 "$work/stored.jpg" "$work/phone/IMG_0001.JPG"
convert -size 40x30 xc:'#00ff00' "$work/phone/IMG_0002.PNG"
printf 'not a photograph' >"$work/phone/IMG_0003.jpg"
ln -s ../elsewhere.jpg "$work/phone/IMG_0004.JPG"
printf '\0\5\26\7 Mac' >"$work/phone/._IMG_0001.JPG"
sox -n -r 22050 -c 1 -b 16 "$work/song.wav" synth 0.2 sine 440
echo "One caption" >"$work/one.txt"
# A song of 2 GiB that takes no disk: the setup program would pass NSIS's limit.
truncate -s 2G "$work/huge.wav"

make_setup() { (cd "$work" && "$root/scripts/make-setup.sh" "$@") >"$work/out.txt" 2>"$work/err.txt"; }

# Holds the files given after it, in that order (the setup program stores them uncompressed).
holds_in_order() {
  python3 - "$@" <<'PY'
import sys
setup = open(sys.argv[1], 'rb').read()
at = 0
for photo in sys.argv[2:]:
    at = setup.find(open(photo, 'rb').read(), at)
    if at < 0:
        sys.exit(1)
PY
}

# Prepared by default: the portrait upright and letterboxed on the book's square page, the PNG
# converted, the linked photograph taken, the broken file named on one line and left out, the
# "._" file passed over in silence; each captioned with its name. The setup program holds exactly
# what kvprepare makes of the folder (its output does not vary from run to run).
if make_setup --name "KV Phone" --caption name --compression none Phone.exe phone; then
  grep -q 'left out phone/IMG_0003.jpg' "$work/err.txt" || fail "Phone.exe: the broken file not named: $(cat "$work/err.txt")"
  grep -q '\._' "$work/err.txt" && fail "Phone.exe: the ._ file named: $(cat "$work/err.txt")"
  "$tools/kvprepare" --caption name "$work/expected" "$work/phone" >/dev/null 2>&1
  [ "$(ls "$work/expected" | wc -l)" = 3 ] || fail "kvprepare: not three pictures from the phone folder"
  holds_in_order "$work/Phone.exe" "$work"/expected/*.jpg || fail "Phone.exe does not hold the prepared pictures"
  [ "$(identify -format '%wx%h' "$work/expected/00001.jpg")" = 64x64 ] || fail "the portrait is not on a square page"
  # Upright (48 x 64 between bars of 8): the white mark of the stored top-left corner is now at
  # the picture's top right; its top left has the picture's colour; the bars are black.
  pixel() { convert "$work/expected/00001.jpg" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:; }
  read -r r g b <<<"$(pixel 53 2)"
  [ "$r" -gt 200 ] && [ "$g" -gt 200 ] && [ "$b" -gt 200 ] || fail "no mark at the portrait's top right: $r $g $b"
  read -r r g b <<<"$(pixel 10 2)"
  [ "$r" -gt 200 ] && [ "$g" -gt 200 ] && [ "$b" -gt 200 ] && fail "a mark at the portrait's top left"
  read -r r g b <<<"$(pixel 2 32)"
  [ "$r" -lt 40 ] && [ "$g" -lt 40 ] && [ "$b" -lt 40 ] || fail "no black bar at the left: $r $g $b"
else
  fail "a phone's folder: exit $?: $(cat "$work/err.txt")"
fi

# --as-is: a folder and a loose photograph, a song: the shipped 32-bit setup program. Stored
# without compression, it holds the show's pictures as they are: the folder's in natural name
# order (p10 after p3, a link), then the loose one.
if make_setup --as-is --name "KV Family" --song song.wav --compression none Family.exe photos loose.JPEG; then
  pe=$(od -An -tu4 -j60 -N4 "$work/Family.exe" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$work/Family.exe" | tr -d ' ')
  [ "$machine" = 014c ] || fail "Family.exe: machine $machine, not i386"
  holds_in_order "$work/Family.exe" "$work"/photos/p0.jpg "$work"/photos/p1.jpg "$work"/photos/p2.jpg \
    "$work/elsewhere.jpg" "$work"/photos/p10.jpg "$work/loose.JPEG" ||
    fail "Family.exe does not hold the six photographs in order"
  holds_in_order "$work/Family.exe" "$work/photos/._p1.jpg" && fail "Family.exe holds the ._ file"
else
  fail "a folder and a photograph: exit $?: $(cat "$work/err.txt")"
fi

# Refusals: exit code 2, one line naming the trouble (after a line for each photograph left out),
# no setup program and the existing one kept.
printf 'keep' >"$work/existing.exe"
while IFS='|' read -r mentions args; do
  eval "set -- $args"
  make_setup "$@"
  code=$?
  [ "$code" = 2 ] || fail "$args: exit $code, not 2"
  [ "$(grep -cv 'left out' "$work/err.txt")" = 1 ] || fail "$args: not one line: $(cat "$work/err.txt")"
  tail -n 1 "$work/err.txt" | grep -qF -- "$mentions" || fail "$args: does not mention '$mentions': $(cat "$work/err.txt")"
  [ ! -e "$work/new.exe" ] || { fail "$args: wrote new.exe"; rm -f "$work/new.exe"; }
  [ "$(cat "$work/existing.exe")" = keep ] || fail "$args: changed existing.exe"
done <<'ROWS'
no --name|new.exe photos
--arch|--name A --arch arm64 new.exe photos
--style|--name A --style sphere new.exe photos
--pause|--name A --pause soon new.exe photos
no photograph or folder missing.jpg|--name A new.exe missing.jpg
no photographs (|--name A new.exe empty
no .jpg or .jpeg files|--name A --as-is new.exe empty
--as-is takes|--name A --as-is --fit crop new.exe photos
--as-is takes the photographs as they are: no --caption|--name A --as-is --caption date new.exe photos
one.txt has 1 lines for 5 photographs|--name A --caption one.txt new.exe photos
no picture remains|--name A new.exe phone/IMG_0003.jpg
cannot be read|--name A --strict new.exe phone
--fit takes|--name A --fit squash new.exe photos
holds at most 2048 MiB|--name A --song huge.wav new.exe photos
must end in .exe|--name A new.dat photos
OUT.exe and at least one|--name A new.exe
unknown option|--name A --bogus new.exe photos
already exists|--name A existing.exe photos
missing.wav|--name A --song missing.wav new.exe photos
ROWS

[ "$failures" = 0 ] && echo "make-setup: all cases passed"
exit $((failures > 0))
