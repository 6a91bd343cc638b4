#!/usr/bin/env bash
# Makes the setup programs that the wine.setup cases install, with this build's kvpack, from a show
# and songs made here: the 64-bit ones, and the shipped 32-bit ones (the x86/ folder, installed by
# the wine32.setup cases through Wine's 32-bit side), one of which is also checked for its machine
# type and its Windows-1252 texts.
#
#   make_setup_programs.sh TOOLS_DIR WIN64_DIR WIN32_DIR OUT_DIR
set -euo pipefail
export LC_ALL=C
tools=$1 win64=$2 win32=$3 out=$4
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
rm -rf "$out"
mkdir -p "$out"
cd "$out"

"$tools/kvpicture" --width 160 --height 120 --index 0 a.jpg
"$tools/kvpicture" --width 160 --height 120 --index 1 b.jpg
"$tools/kvshow" --faces 2 --title "KV Setup Tour" --description "Installed by its setup program." \
  --banner "KV Setup Tour" show.dat a.jpg b.jpg
sox -n -r 22050 -c 1 -b 16 song.wav synth 0.4 sine 440
lame --quiet song.wav song.mp3
# A standard MIDI file: one track with its end marker.
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x00\x04\x00\xff\x2f\x00' >song.mid

pack64() { "$tools/kvpack" --arch amd64 --saver-dir "$win64" "$@"; }
pack64 --name "KV Setup Tour" --publisher "KV Test Publisher" \
  --song song.wav --song song.mp3 --song song.mid tour.exe show.dat
pack64 --name "KV Setup Tour" --publisher "KV Test Publisher" --song song.wav tour-again.exe show.dat
# Another saver packed under the same name: another package.
pack64 --name "KV Setup Tour" --publisher "KV Test Publisher" --package-id another.tour --song song.wav \
  other-package.exe show.dat
pack64 --name "KV Café Ölstue" --song song.wav ansi.exe show.dat
# $ where makensis reads escapes and variables: in the name and before a \ in the publisher.
pack64 --name 'KV $1 Tour$' --publisher 'Pay $\n $\" $$ $\' dollar.exe show.dat

# The shipped build: a 32-bit program (machine 0x014c in its PE header) whose texts are Windows-1252
# ("\KV Café Ölstue.dat" of the install log, with é = 0xE9 and Ö = 0xD6), never UTF-8.
"$tools/kvpack" --arch x86 --saver-dir "$win32" --compression none --name "KV Café Ölstue" \
  --song song.wav ansi-x86.exe show.dat
pe=$(od -An -tu4 -j60 -N4 ansi-x86.exe | tr -d ' ')
machine=$(od -An -tx2 -j$((pe + 4)) -N2 ansi-x86.exe | tr -d ' ')
[ "$machine" = 014c ] || { echo "ansi-x86.exe: machine $machine, not i386 (014c)" >&2; exit 1; }
grep -qaF "$(printf '\\KV Caf\xe9 \xd6lstue.dat')" ansi-x86.exe ||
  { echo "ansi-x86.exe: no Windows-1252 name in its texts" >&2; exit 1; }
if grep -qaF "Café" ansi-x86.exe; then
  echo "ansi-x86.exe: holds the name in UTF-8" >&2
  exit 1
fi
# The same setups of the 32-bit build, with the show and the song that the cases compare.
mkdir x86
cp show.dat song.wav x86/
pack86() { "$tools/kvpack" --arch x86 --saver-dir "$win32" "$@"; }
pack86 --name "KV Setup Tour" --publisher "KV Test Publisher" \
  --song song.wav --song song.mp3 --song song.mid x86/tour.exe show.dat
pack86 --name "KV Café Ölstue" --song song.wav x86/ansi.exe show.dat
# What Windows reads before it starts them (elevation, DPI awareness) and their version.
"$scripts/check-resources.py" tour.exe setup ansi-x86.exe setup

echo "setup programs in $out: $(ls *.exe | tr '\n' ' ')"
