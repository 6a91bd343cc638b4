#!/usr/bin/env bash
# scripts/make-setup.sh on this build (KELVANE_PREBUILT): a folder of photographs and a loose one
# become a 32-bit setup program; bad input gets one line, exit code 2, and nothing written.
#
#   make_setup_test.sh TOOLS_DIR
set -uo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
tools=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KELVANE_PREBUILT=1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/photos" "$work/empty"
for i in 0 1 2; do "$tools/kvpicture" --width 64 --height 48 --index "$i" "$work/photos/p$i.jpg" >/dev/null; done
"$tools/kvpicture" --width 64 --height 48 --index 3 "$work/loose.JPEG" >/dev/null
sox -n -r 22050 -c 1 -b 16 "$work/song.wav" synth 0.2 sine 440

make_setup() { (cd "$work" && "$root/scripts/make-setup.sh" "$@") >"$work/out.txt" 2>"$work/err.txt"; }

# A folder and a loose photograph, a song: the shipped 32-bit setup program. Stored without
# compression, it holds the show's pictures as they are: the folder's in name order, then the
# loose one.
if make_setup --name "KV Family" --song song.wav --compression none Family.exe photos loose.JPEG; then
  pe=$(od -An -tu4 -j60 -N4 "$work/Family.exe" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$work/Family.exe" | tr -d ' ')
  [ "$machine" = 014c ] || fail "Family.exe: machine $machine, not i386"
  python3 - "$work/Family.exe" "$work"/photos/p0.jpg "$work"/photos/p1.jpg "$work"/photos/p2.jpg \
    "$work/loose.JPEG" <<'PY' || fail "Family.exe does not hold the four photographs in order"
import sys
setup = open(sys.argv[1], 'rb').read()
at = 0
for photo in sys.argv[2:]:
    at = setup.find(open(photo, 'rb').read(), at)
    if at < 0:
        sys.exit(1)
PY
else
  fail "a folder and a photograph: exit $?: $(cat "$work/err.txt")"
fi

# Refusals: exit code 2, one line naming the trouble, no setup program and the existing one kept.
printf 'keep' >"$work/existing.exe"
while IFS='|' read -r mentions args; do
  eval "set -- $args"
  make_setup "$@"
  code=$?
  [ "$code" = 2 ] || fail "$args: exit $code, not 2"
  [ "$(wc -l <"$work/err.txt")" = 1 ] || fail "$args: not one line: $(cat "$work/err.txt")"
  grep -qF -- "$mentions" "$work/err.txt" || fail "$args: does not mention '$mentions': $(cat "$work/err.txt")"
  [ ! -e "$work/new.exe" ] || { fail "$args: wrote new.exe"; rm -f "$work/new.exe"; }
  [ "$(cat "$work/existing.exe")" = keep ] || fail "$args: changed existing.exe"
done <<'ROWS'
no --name|new.exe photos
--arch|--name A --arch arm64 new.exe photos
--style|--name A --style sphere new.exe photos
--pause|--name A --pause soon new.exe photos
no photograph or folder missing.jpg|--name A new.exe missing.jpg
no .jpg or .jpeg files|--name A new.exe empty
must end in .exe|--name A new.dat photos
OUT.exe and at least one|--name A new.exe
unknown option|--name A --bogus new.exe photos
already exists|--name A existing.exe photos
missing.wav|--name A --song missing.wav new.exe photos
ROWS

[ "$failures" = 0 ] && echo "make-setup: all cases passed"
exit $((failures > 0))
