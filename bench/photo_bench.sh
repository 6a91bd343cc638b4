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
# resident set); beside it the show's CPU seconds per second of the whole run (after the scene's
# creation), pauses included, which is glslideshow's own measure.
#
# Printed for each show also: the time from the process's start to the first photograph on the X
# screen (a pixel in the middle half of the screen no longer black; bench/first_picture_probe.cpp),
# and for glslideshow too.
#
# Printed for each show also: what the first photograph waits for, from the scene's test host: the
# times from the process's creation to the host's start, to the scene window's creation, to its end
# and to the end of its first paint; and one first picture's steps, each timed alone with the
# scene's own code after the run: the decoding at the scene's texture limit through the temporary
# file, the stretch to its texture image, a rendering context's creation, and the upload.
#
# --big-screen: a 1920 x 1080 screen and eight photographs of 6000 x 4000 (24 megapixels, made from
# the same backgrounds, kept in build/photo-bench/big/): the book and the cube with two copies
# against glslideshow at 1920 x 1080, with no card. --4k: the same on a 3840 x 2160 screen.
#
# --two-monitors: two monitors, 1920 x 1080 (the primary) and 1280 x 1024 right of it, on an Xorg
# display with the dummy driver (scripts/wine-session.sh; as root), and the eight 24-megapixel
# photographs of --big-screen. The real saver (kelvane.scr /s, a book: pause 3 s, TurnStep -3)
# plays SECONDS (default 20) and is ended by a key, once on both monitors and once with "Play on
# every monitor" off (the primary alone); glslideshow plays on each monitor as its host runs it, one
# process per monitor ("-window -geometry" over the monitor), and on the primary alone. Printed for
# each: CPU seconds per second of the run (for the peers, the two processes together), the peak
# resident set (the peers': the sum of the two), and the time from the start to the first
# photograph on each monitor. RUNS (default 3) runs alternate the saver and its peers; the figures
# are the medians.
#
# RUNS (default 3) runs alternate the saver's shows and glslideshow in one Wine session, warmed
# first by a one-second scene (a Windows session has its window system and OpenGL running before
# any saver starts); each run's figures are printed, then the medians.
#
# Usage: bench/photo_bench.sh [--big-screen | --4k] [SECONDS [RUNS]]
#        bench/photo_bench.sh --two-monitors [SECONDS [RUNS]]
set -eu
big=0
two=0
mode=""
case "${1:-}" in
--big-screen | --4k)
    big=1
    mode=$1
    shift
    ;;
--two-monitors)
    big=1
    two=1
    mode=$1
    shift
    ;;
esac
seconds=${1:-$([ "$two" = 1 ] && echo 20 || echo 30)}
case "$seconds" in '' | *[!0-9]*) echo "photo_bench: SECONDS must be a whole number" >&2; exit 2 ;; esac
runs=${2:-3}
case "$runs" in '' | 0 | *[!0-9]*) echo "photo_bench: RUNS must be a whole number above 0" >&2; exit 2 ;; esac
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/results.sh"
# For every mode (two_monitor_bench.sh too): the median of the numbers on standard input (-1 for
# none); from a file of /usr/bin/time -f "%e %U %S %M", its last line's CPU seconds per second and
# peak resident set in MB.
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print -1; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cpu_of() { tail -n 1 "$1" | awk '{ printf "%.3f", ($1 > 0 ? ($2 + $3) / $1 : 0) }'; }
mb_of() { tail -n 1 "$1" | awk '{ printf "%.0f", $4 / 1024 }'; }
# a / b with two decimals (0 when b is not above 0); milliseconds as seconds with one decimal,
# "none" for -1.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
seconds_of() { awk -v m="$1" 'BEGIN { if (m < 0) print "none"; else printf "%.1f s", m / 1000 }'; }
results_begin "photo_bench.sh${mode:+ $mode}"
native="$root/build/native-release"
win64="$root/build/win64"
photos="$root/build/photo-bench"
backgrounds=/usr/share/backgrounds/mate/nature
if [ "$mode" = --4k ]; then
    width=3840 height=2160 photo_size=6000x4000 photo_count=8 set="$photos/big"
elif [ "$big" = 1 ]; then
    width=1920 height=1080 photo_size=6000x4000 photo_count=8 set="$photos/big"
else
    width=1024 height=768 photo_size=4032x3024 photo_count=12 set="$photos/set"
fi

for tool in convert glslideshow /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/libexec/xscreensaver/$tool" ] ||
        { echo "photo_bench: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -d "$backgrounds" ] || { echo "photo_bench: $backgrounds is missing (mate-backgrounds)" >&2; exit 1; }

cmake --preset native-release -S "$root" >/dev/null
cmake --build "$native" --target kvshow first_picture_probe >/dev/null
cmake --preset win64 -S "$root" >/dev/null
cmake --build "$win64" --target scene_host kelvane >/dev/null

# The photographs, made once: each made exactly $photo_size (cropped around its centre).
mkdir -p "$set"
i=0
for photo in $(ls "$backgrounds"/*.jpg | sort | head -n "$photo_count"); do
    out="$set/photo$i.jpg"
    if [ ! -s "$out" ]; then
        convert "$photo" -resize "$photo_size^" -gravity center -extent "$photo_size" -quality 90 \
            -strip -interlace none "$out.part"
        mv "$out.part" "$out"
    fi
    i=$((i + 1))
done
# ImageMagick's resize of a picture this large runs out of Debian's default resource limits into its
# disk cache (minutes); sampling needs one pixel cache and takes seconds.
huge="$photos/huge.jpg"
if [ "$big" = 0 ] && [ ! -s "$huge" ]; then
    convert "$photos/set/photo0.jpg" -sample '12000x9000!' -quality 90 -strip -interlace none \
        "$huge.part"
    mv "$huge.part" "$huge"
fi
set -- "$set"/photo*.jpg
[ "$#" -ge 6 ] || { echo "photo_bench: too few photographs in $set" >&2; exit 1; }
if [ "$two" = 1 ]; then
    . "$root/bench/two_monitor_bench.sh"
    results_end
    exit 0
fi

load=$(cut -d' ' -f1-3 /proc/loadavg)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

"$native/tools/kvshow" --faces 0 --turn-step -3 --pause 3 --distance 1 --tilt 20 \
    "$work/Photo Book.dat" "$@" >/dev/null
"$native/tools/kvshow" --faces 6 --orbit-main 1 --orbit-copies 2 --orbit-step 2 --spin-x 2 \
    --spin-y 3 --spin-z 1 --distance 3 "$work/Photo Cube.dat" "$1" "$2" "$3" "$4" "$5" "$6" >/dev/null
[ "$big" = 1 ] || "$native/tools/kvshow" --faces 2 --spin-y 2 "$work/Huge Card.dat" "$huge" "$2" >/dev/null
for show in "Photo Book" "Photo Cube" "Huge Card"; do
    cp "$win64/scene_host.exe" "$work/$show.exe"
done

# glslideshow finds its pictures through xscreensaver-getimage (in /usr/libexec/xscreensaver),
# which reads imageDirectory from ~/.xscreensaver.
mkdir -p "$work/home"
printf 'imageDirectory:\t%s\ngrabDesktopImages:\tFalse\nchooseRandomImages:\tTrue\n' \
    "$set" > "$work/home/.xscreensaver"

# Each program starts under the probe, which reads the X screen until the first photograph shows.
# One Wine session for all runs; before the first, a one-second scene warms it (Wine's server, its
# desktop and OpenGL started, as a Windows session has them before any saver starts). Each run
# plays the book, the cube (and the card), then glslideshow, so that saver and peer alternate; each
# program starts two seconds after the last one ended, once what that one left running (the
# peer's image helpers, Wine's process teardown) has quietened.
KELVANE_SCREEN=${width}x${height}x24 "$root/scripts/wine-session.sh" sh -c '
    cd "$1"
    probe=$3 size=$4 seconds=$2 runs=$6
    "$WINE" "Photo Cube.exe" --size 64x64 --bench 1 >/dev/null 2>&1 || true
    run=1
    while [ "$run" -le "$runs" ]; do
        sleep 2
        "$probe" "book.first.$run" "$WINE" "Photo Book.exe" --size "$size" --bench "$seconds" > "book.$run.txt" 2>/dev/null
        sleep 2
        "$probe" "cube.first.$run" "$WINE" "Photo Cube.exe" --size "$size" --bench "$seconds" > "cube.$run.txt" 2>/dev/null
        if [ "$5" = 0 ]; then
            "$WINE" "Huge Card.exe" --size "$size" --bench 10 > "card.$run.txt" 2>/dev/null
        fi
        sleep 2
        HOME="$1/home" PATH="/usr/libexec/xscreensaver:$PATH" "$probe" "glslideshow.first.$run" \
            /usr/bin/time -f "%e %U %S %M" -o "glslideshow.$run.txt" timeout -s INT "$seconds" \
            glslideshow -window -geometry "$size+0+0" >/dev/null 2>&1 || true
        run=$((run + 1))
    done
' bench "$work" "$seconds" "$native/bench/first_picture_probe" "${width}x${height}" "$big" "$runs"

field() { sed -n "s/^$1=//p" "$2" | tr -d '\r'; }
first_ms() { s=$(field first_picture_ms "$1" 2>/dev/null); [ "${s:--1}" -ge 0 ] 2>/dev/null && echo "$s" || echo -1; }
shows="book cube"
[ "$big" = 1 ] || shows="book cube card"

echo "photographs: $# of $(echo "$photo_size" | sed 's/x/ x /') (mate-backgrounds), $width x $height under Wine, $seconds s each, $runs alternating runs; load before: $load"
all_peer_cpu="" all_peer_mb="" all_peer_first=""
for show in book cube; do
    eval "all_${show}_cpu='' all_${show}_run_cpu='' all_${show}_ratio='' all_${show}_run_ratio=''"
    eval "all_${show}_ticks='' all_${show}_mb='' all_${show}_first=''"
done
run=1
while [ "$run" -le "$runs" ]; do
    for show in $shows; do
        [ -s "$work/$show.$run.txt" ] || { echo "photo_bench: the $show did not run (run $run)" >&2; exit 1; }
    done
    peer_cpu=$(cpu_of "$work/glslideshow.$run.txt")
    peer_mb=$(mb_of "$work/glslideshow.$run.txt")
    peer_first=$(first_ms "$work/glslideshow.first.$run")
    all_peer_cpu="$all_peer_cpu $peer_cpu" all_peer_mb="$all_peer_mb $peer_mb" all_peer_first="$all_peer_first $peer_first"
    echo "run $run:"
    echo "glslideshow: $peer_cpu CPU s per s (helpers included); peak resident set $peer_mb MB; first photograph after $(seconds_of "$peer_first")"
    for show in book cube; do
        file="$work/$show.$run.txt"
        cpu=$(field cpu_per_animated_second "$file")
        # The same CPU time over the whole run, pauses included: glslideshow's own measure.
        run_cpu=$(awk -v c="$(field cpu_seconds "$file")" -v e="$(field elapsed_ms "$file")" \
            'BEGIN { printf "%.3f", (e > 0 ? c / (e / 1000) : 0) }')
        ticks=$(field ticks_delivered_per_due "$file")
        mb=$(field peak_working_set_mb "$file")
        first=$(first_ms "$work/$show.first.$run")
        eval "all_${show}_cpu=\"\$all_${show}_cpu $cpu\" all_${show}_run_cpu=\"\$all_${show}_run_cpu $run_cpu\""
        eval "all_${show}_ratio=\"\$all_${show}_ratio $(ratio "$cpu" "$peer_cpu")\""
        eval "all_${show}_run_ratio=\"\$all_${show}_run_ratio $(ratio "$run_cpu" "$peer_cpu")\""
        eval "all_${show}_ticks=\"\$all_${show}_ticks $ticks\" all_${show}_mb=\"\$all_${show}_mb $mb\" all_${show}_first=\"\$all_${show}_first $first\""
        printf '%s: %s CPU s per animated s, ratio %s to glslideshow (%s CPU s per s of the run, ratio %s); %s of %s ticks delivered (%s);\n' \
            "$show" "$cpu" "$(ratio "$cpu" "$peer_cpu")" "$run_cpu" "$(ratio "$run_cpu" "$peer_cpu")" \
            "$(field ticks_delivered "$file")" "$(field ticks_due "$file")" "$ticks"
        printf '      window thread busy at most %s ms across %s ends of a pause (%s ms overall); peak working set %s MB; first photograph after %s\n' \
            "$(field longest_unanswered_at_pause_end_ms "$file")" "$(field pause_ends_timed "$file")" \
            "$(field longest_unanswered_ms "$file")" "$mb" "$(seconds_of "$first")"
        printf '      startup: host from %s ms, scene created %s..%s ms, first paint done %s ms; texture limit %s; one first picture alone (side %s): decode %s ms, stretch %s ms, context %s ms, upload %s ms\n' \
            "$(field startup_host_main_ms "$file")" "$(field startup_scene_create_begin_ms "$file")" \
            "$(field startup_scene_create_end_ms "$file")" "$(field startup_first_paint_end_ms "$file")" \
            "$(field texture_limit "$file")" "$(field texture_side "$file")" \
            "$(field step_decode_ms "$file")" "$(field step_stretch_ms "$file")" \
            "$(field step_context_ms "$file")" "$(field step_upload_ms "$file")"
    done
    if [ "$big" = 0 ]; then
        card="$work/card.$run.txt"
        case "$(field slots_filled "$card")" in 1*) shown="shown" ;; *) shown="NOT shown" ;; esac
        printf 'card with a 12000 x 9000 photograph: %s; peak working set %s MB\n' \
            "$shown" "$(field peak_working_set_mb "$card")"
    fi
    run=$((run + 1))
done
# The medians over the runs; each ratio is the median of the runs' own ratios (saver and peer of
# the same run).
echo "medians of $runs runs:"
echo "glslideshow: $(echo "$all_peer_cpu" | median) CPU s per s; peak resident set $(echo "$all_peer_mb" | median) MB; first photograph after $(seconds_of "$(echo "$all_peer_first" | median)")"
for show in book cube; do
    eval "cpu=\$all_${show}_cpu run_cpu=\$all_${show}_run_cpu ratio=\$all_${show}_ratio run_ratio=\$all_${show}_run_ratio"
    eval "ticks=\$all_${show}_ticks mb=\$all_${show}_mb first=\$all_${show}_first"
    printf '%s: %s CPU s per animated s, ratio %s (%s CPU s per s of the run, ratio %s); ticks %s; peak working set %s MB; first photograph after %s\n' \
        "$show" "$(echo "$cpu" | median)" "$(echo "$ratio" | median)" "$(echo "$run_cpu" | median)" \
        "$(echo "$run_ratio" | median)" "$(echo "$ticks" | median)" "$(echo "$mb" | median)" \
        "$(seconds_of "$(echo "$first" | median)")"
done
results_end
