#!/usr/bin/env bash
# The saver playing a demo show: sets the machine up, builds the saver (win64 by default, or with
# --arch x86 the shipped 32-bit build, which runs through Wine's emulated 32-bit side and so plays
# slower) and the show writer, writes a show from Debian's nature desktop photographs with a
# banner, a title and a description, installs it the way the authoring product does (the program
# copied as "<SaverName>.scr" beside "<SaverName>.dat") in a private Wine prefix, runs it full screen
# for a while and ends it with a key press, as a user would.
#
# With DISPLAY set the saver plays on that display. Without it, it plays on a private Xvfb display
# and the screen is recorded as X shows it (the scene's frames reach it through the mended X11
# driver of the Wine session, see scripts/setup.sh), and the paths of the recordings are printed:
#   demo.gif              the whole screen, two frames a second: the pictures, the page turns or
#                         spins, the banner scrolling along the bottom
#   frame1.png .. frame4.png   four of those frames, spread over the run
#
#   scripts/demo.sh [book|card|pyramid|cube] [--arch x64|x86] [--seconds N] [--out DIR]
#
# Default: book, x64, for 20 seconds, recordings in build/demo/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-0}"; }
fail() { echo "demo: $*" >&2; exit 1; }
say() { echo "demo: $*"; }

# ---- inside the Wine session: install, run, record, end -------------------------------------
if [ "${1:-}" = "--in-session" ]; then
  shift
  . "$root/scripts/saver-run.sh"
  show=$1 out=$2 seconds=$3 user_display=$4 songs=$5 build=$6
  saver_name="Nature Tour"
  [ -n "$user_display" ] && export DISPLAY=$user_display
  if [ "$build" = win32 ] && [ -n "${KELVANE_WINE32_MISSING:-}" ]; then
    fail "the 32-bit saver cannot run here: $KELVANE_WINE32_MISSING"
  fi

  folder="$WINEPREFIX/drive_c/Program Files/Kelvane Demo"
  mkdir -p "$folder"
  cp "$root/build/$build/kelvane.scr" "$folder/$saver_name.scr"
  cp "$show" "$folder/$saver_name.dat"
  cp "$songs"/juk*.wav "$folder/"
  say "installed the $build saver as C:\\Program Files\\Kelvane Demo\\$saver_name.scr, $saver_name.dat and two songs"

  cd "$folder"
  # Emulated, the 32-bit saver takes longer to open its show and set up its scene.
  start_full_screen "$saver_name" "$([ "$build" = win32 ] && echo 40 || echo 10)"
  say "playing for $seconds s on display $DISPLAY"

  frames=""
  if [ -z "$user_display" ]; then
    frames=$(mktemp -d "$out/frames.XXXXXX")
    # Two frames a second, each the whole screen as the X server holds it.
    count=$((seconds * 2))
    for i in $(seq -w 1 "$count"); do
      xwd -root -display "$DISPLAY" -silent | convert xwd:- "$frames/frame$i.png"
      sleep 0.5
    done
  else
    sleep "$seconds"
  fi

  end_with_key_press
  code=$saver_code
  say "the saver ended on a key press (exit code $code)"

  if [ -n "$frames" ]; then
    say "making the recordings"
    convert -delay 50 -loop 0 "$frames"/frame*.png -resize 512x "$out/demo.gif"
    pngs=("$frames"/frame*.png)
    n=${#pngs[@]}
    for k in 1 2 3 4; do
      cp "${pngs[$(( (n * k) / 5 ))]}" "$out/frame$k.png"
    done
    rm -f "$out/screen.gif"   # made by earlier versions: the screen is demo.gif now
    say "recording: $out/demo.gif"
    say "frames:    $out/frame1.png .. $out/frame4.png"
    rm -rf "$frames"
  fi
  # The installed saver and its prefix go with the session.
  exit "$code"
fi

# ---- outside: options, setup, build, the show -------------------------------------------------
style=book seconds=20 out="$root/build/demo" build=win64
while [ $# -gt 0 ]; do
  case "$1" in
    book|card|pyramid|cube) style=$1 ;;
    --arch) shift
      case "${1:-}" in x64) build=win64 ;; x86) build=win32 ;; *) fail "--arch takes x64 or x86" ;; esac ;;
    --seconds) shift; seconds=${1:-}; [[ "$seconds" =~ ^[1-9][0-9]*$ ]] || fail "--seconds takes a whole number" ;;
    --out) shift; out=${1:-}; [ -n "$out" ] || fail "--out takes a folder" ;;
    -h|--help) usage 0 ;;
    *) echo "demo: unknown option $1" >&2; usage 2 >&2 ;;
  esac
  shift
done
case "$style" in book) faces=0 ;; card) faces=2 ;; pyramid) faces=5 ;; cube) faces=6 ;; esac

cd "$root"
say "setup"
if [ "$(id -u)" = 0 ]; then bash scripts/setup.sh; else sudo bash scripts/setup.sh; fi

say "building the saver ($build) and the show writer (native-release)"
cmake --preset "$build" >/dev/null
cmake --build --preset "$build" --target kelvane
cmake --preset native-release >/dev/null
cmake --build --preset native-release --target kvshow kvprepare kvtag

pictures_dir=/usr/share/backgrounds/mate/nature
[ -d "$pictures_dir" ] || fail "no photographs in $pictures_dir (Debian package mate-backgrounds)"
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d "$out/work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Eight of them, the second as a phone stores a portrait (tagged to be turned a quarter clockwise),
# prepared as make-setup prepares photographs: upright, letterboxed on the style's faces; at most
# 1600 pixels keeps the show small (about 5 MB). The first four have captions, each in two scripts
# (Japanese, Arabic, Greek, Cyrillic beside Latin); the others none.
say "preparing the photographs"
photos=("$pictures_dir"/*.jpg)
[ ${#photos[@]} -ge 4 ] || fail "too few photographs in $pictures_dir"
mkdir -p "$work/photos"
i=0
for photo in "${photos[@]:0:8}"; do
  i=$((i + 1))
  if [ "$i" = 2 ]; then
    build/native-release/tools/kvtag 6 "$photo" "$work/photos/$i.jpg"
  else
    cp "$photo" "$work/photos/$i.jpg"
  fi
done
# One line per photograph, in the order kvprepare gives them (here their names, 1.jpg to 8.jpg).
captions=("Nature Tour · 自然の旅" "جولة في الطبيعة · Nature Tour" "Nature Tour · Περιήγηση στη φύση"
          "Nature Tour · Прогулка на природе")
for n in $(seq 1 "$i"); do echo "${captions[$((n - 1))]:-}"; done >"$work/captions.txt"
build/native-release/tools/kvprepare --style "$style" --max-side 1600 --quality 85 \
  --caption "$work/captions.txt" "$work/pictures" "$work/photos"
pictures=("$work"/pictures/*.jpg)

show="$work/Nature Tour.dat"
build/native-release/tools/kvshow --faces "$faces" --spin-x 1 --spin-y 2 --pause 3 --turn-step -3 \
  --banner "Nature Tour - photographs from Debian's MATE desktop backgrounds - press a key to end" \
  --title "Nature Tour" \
  --description "A $style of nature photographs, made as a kelvane demo." \
  "$show" "${pictures[@]}"
say "show: $(du -h "$show" | cut -f1) with ${#pictures[@]} pictures, as a $style"
# Two short songs beside the show: the jukebox plays them (into the session's silent sound server)
# and its song list stays hidden.
songs="$work/songs"
mkdir -p "$songs"
sox -n -r 22050 -c 1 "$songs/juk00001.wav" synth 8 sine 440 vol 0.2
sox -n -r 22050 -c 1 "$songs/juk00002.wav" synth 8 sine 660 vol 0.2

user_display=${DISPLAY:-}
if [ -n "$user_display" ]; then
  say "running on your display $user_display"
else
  say "no DISPLAY: running on a private Xvfb display and recording"
fi
# The session gives a private prefix (and, without DISPLAY, the display); the run happens inside.
KELVANE_SCREEN=${KELVANE_SCREEN:-1024x768x24} \
  scripts/wine-session.sh "$0" --in-session "$show" "$out" "$seconds" "$user_display" "$songs" "$build"
