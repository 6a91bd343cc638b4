#!/bin/sh
# Real photographs at full speed: the scene under Wine (llvmpipe) against glslideshow, a Linux
# OpenGL slideshow saver, on the same photographs at the same size, in one run.
#
# The photographs are Debian's mate-backgrounds nature pictures made 4032 x 3024 (the size phones
# take) with ImageMagick, plus the first of them made 12000 x 9000 (108 megapixels); they are kept
# in build/photo-bench/ for later runs. Each show plays SECONDS (default 30) in a 1024 x 768 scene
# window of the scene's test host (the real scene window): the book (pause 3 s, TurnStep -3) and a
# cube with main orbit and two orbiting copies; then a card whose front is the 108-megapixel
# photograph, for 10 s. glslideshow plays the twelve photographs with its defaults in a 1024 x 768
# window for SECONDS.
#
# Printed for each show: CPU seconds of the whole process per animated second (the book's pauses are
# not animated time, their CPU time counts), animation ticks delivered per ticks due (one per 25 ms
# while the animation runs), the longest message the window thread handled across an end of a pause
# (and overall; a message posted to the window waits at most that long), the peak working set, and
# the CPU ratio to glslideshow (CPU seconds per second, its image helpers included, and its peak
# resident set).
#
# Usage: bench/photo_bench.sh [SECONDS]
set -eu
seconds=${1:-30}
case "$seconds" in '' | *[!0-9]*) echo "photo_bench: SECONDS must be a whole number" >&2; exit 2 ;; esac
root=$(cd "$(dirname "$0")/.." && pwd)
native="$root/build/native-release"
win64="$root/build/win64"
photos="$root/build/photo-bench"
backgrounds=/usr/share/backgrounds/mate/nature

for tool in convert glslideshow /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/libexec/xscreensaver/$tool" ] ||
        { echo "photo_bench: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -d "$backgrounds" ] || { echo "photo_bench: $backgrounds is missing (mate-backgrounds)" >&2; exit 1; }

cmake --preset native-release -S "$root" >/dev/null
cmake --build "$native" --target kvshow >/dev/null
cmake --preset win64 -S "$root" >/dev/null
cmake --build "$win64" --target scene_host >/dev/null

# The photographs, made once: each made exactly 4032 x 3024 (cropped to 4:3 around its centre).
mkdir -p "$photos/set"
i=0
for photo in $(ls "$backgrounds"/*.jpg | sort | head -n 12); do
    out="$photos/set/photo$i.jpg"
    if [ ! -s "$out" ]; then
        convert "$photo" -resize '4032x3024^' -gravity center -extent 4032x3024 -quality 90 \
            -strip -interlace none "$out.part"
        mv "$out.part" "$out"
    fi
    i=$((i + 1))
done
# ImageMagick's resize of a picture this large runs out of Debian's default resource limits into its
# disk cache (minutes); sampling needs one pixel cache and takes seconds.
huge="$photos/huge.jpg"
if [ ! -s "$huge" ]; then
    convert "$photos/set/photo0.jpg" -sample '12000x9000!' -quality 90 -strip -interlace none \
        "$huge.part"
    mv "$huge.part" "$huge"
fi
set -- "$photos"/set/photo*.jpg
[ "$#" -ge 6 ] || { echo "photo_bench: too few photographs in $photos/set" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

"$native/tools/kvshow" --faces 0 --turn-step -3 --pause 3 --distance 1 --tilt 20 \
    "$work/Photo Book.dat" "$@" >/dev/null
"$native/tools/kvshow" --faces 6 --orbit-main 1 --orbit-copies 2 --orbit-step 2 --spin-x 2 \
    --spin-y 3 --spin-z 1 --distance 3 "$work/Photo Cube.dat" "$1" "$2" "$3" "$4" "$5" "$6" >/dev/null
"$native/tools/kvshow" --faces 2 --spin-y 2 "$work/Huge Card.dat" "$huge" "$2" >/dev/null
for show in "Photo Book" "Photo Cube" "Huge Card"; do
    cp "$win64/scene_host.exe" "$work/$show.exe"
done

# glslideshow finds its pictures through xscreensaver-getimage (in /usr/libexec/xscreensaver),
# which reads imageDirectory from ~/.xscreensaver.
mkdir -p "$work/home"
printf 'imageDirectory:\t%s\ngrabDesktopImages:\tFalse\nchooseRandomImages:\tTrue\n' \
    "$photos/set" > "$work/home/.xscreensaver"

KELVANE_SCREEN=1024x768x24 "$root/scripts/wine-session.sh" sh -c '
    cd "$1"
    "$WINE" "Photo Book.exe" --size 1024x768 --bench "$2" > book.txt 2>/dev/null
    "$WINE" "Photo Cube.exe" --size 1024x768 --bench "$2" > cube.txt 2>/dev/null
    "$WINE" "Huge Card.exe" --size 1024x768 --bench 10 > card.txt 2>/dev/null
    HOME="$1/home" PATH="/usr/libexec/xscreensaver:$PATH" /usr/bin/time -f "%e %U %S %M" \
        -o glslideshow.txt timeout -s INT "$2" glslideshow -window -geometry 1024x768 \
        >/dev/null 2>&1 || true
' bench "$work" "$seconds"

field() { sed -n "s/^$1=//p" "$2" | tr -d '\r'; }
for show in book cube card; do
    [ -s "$work/$show.txt" ] || { echo "photo_bench: the $show did not run" >&2; exit 1; }
done
# /usr/bin/time's last line: elapsed, user and system seconds, peak resident set in KiB.
read -r peer_elapsed peer_user peer_system peer_kib <<EOF
$(tail -n 1 "$work/glslideshow.txt")
EOF
peer_cpu=$(awk -v e="$peer_elapsed" -v u="$peer_user" -v s="$peer_system" \
    'BEGIN { printf "%.3f", (e > 0 ? (u + s) / e : 0) }')
peer_mb=$(awk -v k="$peer_kib" 'BEGIN { printf "%.0f", k / 1024 }')

echo "photographs: $# of 4032 x 3024 (mate-backgrounds), 1024 x 768 under Wine, $seconds s each"
echo "glslideshow: $peer_cpu CPU s per s (helpers included); peak resident set $peer_mb MB"
for show in book cube; do
    file="$work/$show.txt"
    cpu=$(field cpu_per_animated_second "$file")
    printf '%s: %s CPU s per animated s, ratio %s to glslideshow; %s of %s ticks delivered (%s);\n' \
        "$show" "$cpu" "$(awk -v a="$cpu" -v b="$peer_cpu" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" \
        "$(field ticks_delivered "$file")" "$(field ticks_due "$file")" \
        "$(field ticks_delivered_per_due "$file")"
    printf '      window thread busy at most %s ms across %s ends of a pause (%s ms overall); peak working set %s MB\n' \
        "$(field longest_unanswered_at_pause_end_ms "$file")" "$(field pause_ends_timed "$file")" \
        "$(field longest_unanswered_ms "$file")" "$(field peak_working_set_mb "$file")"
done
card="$work/card.txt"
case "$(field slots_filled "$card")" in 1*) shown="shown" ;; *) shown="NOT shown" ;; esac
printf 'card with a 12000 x 9000 photograph: %s; peak working set %s MB\n' \
    "$shown" "$(field peak_working_set_mb "$card")"
