#!/usr/bin/env bash
# Photograph preparation against ImageMagick, in one run: 50 photographs of 4032 x 3024 (Debian's
# mate-backgrounds nature pictures, cropped to 4:3 and varied by mirroring, so all 50 differ), half
# of them tagged as taken in portrait (EXIF orientation 6 or 8, as a phone stores them), made once
# and kept in build/prepare-bench/.
#
#   bench/prepare_bench.sh
#
# Timed, each with the machine's cores:
# - kvprepare to a show (kvprepare, then kvshow writing the show file): the default (a book's
#   square pages, letterboxed, --max-side 4096, quality 90), the same with a caption on each
#   (--caption name: Pango and Cairo drawing into every picture), and --fit stretch (the same work
#   as ImageMagick's: upright, bounded, re-encoded only where a lossless turn cannot do);
# - ImageMagick as people use it for this, one process per core: convert -auto-orient
#   -resize '4096x4096>' -quality 90 for each file.
# Printed: wall-clock seconds and CPU seconds (user and system; on a machine that others load, the
# wall clock mostly measures waiting), the ratios of each kvprepare run to ImageMagick's, and peak
# resident memory (of kvprepare's process; of the largest convert). Goal: at most 0.5 of
# ImageMagick's time and under 300 MB.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/results.sh"
results_begin "prepare_bench.sh"
native="$root/build/native-release"
work="$root/build/prepare-bench"
backgrounds=/usr/share/backgrounds/mate/nature
for tool in convert /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "prepare_bench: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
[ -d "$backgrounds" ] || { echo "prepare_bench: $backgrounds is missing (mate-backgrounds)" >&2; exit 1; }

cmake --preset native-release -S "$root" >/dev/null
cmake --build "$native" --target kvprepare kvtag kvshow >/dev/null
tools="$native/tools"

# The photographs, made once.
mkdir -p "$work/photos"
mapfile -t sources < <(ls "$backgrounds"/*.jpg | sort | head -n 12)
variants=("" "-flop" "-flip" "-flip -flop" "-rotate 180 -flop")
for i in $(seq 0 49); do
    out=$(printf '%s/photos/IMG_%04d.jpg' "$work" "$i")
    [ -s "$out" ] && continue
    # shellcheck disable=SC2086
    convert "${sources[$((i % 12))]}" -resize '4032x3024^' -gravity center -extent 4032x3024 \
        ${variants[$((i / 12))]} -quality 92 -strip -interlace none "$out.plain"
    if [ $((i % 2)) = 0 ]; then
        "$tools/kvtag" $((i % 4 == 0 ? 6 : 8)) "$out.plain" "$out.part" \
            "$(printf '2024:07:%02d 12:00:00' $((i / 2 + 1)))"
        rm "$out.plain"
    else
        mv "$out.plain" "$out.part"
    fi
    mv "$out.part" "$out"
done

jobs=$(nproc)
# Wall seconds, CPU seconds (user and system, with the children it waited for) and peak resident
# kilobytes of a command, from GNU time.
measure() {
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" ||
        { echo "prepare_bench: $1 failed: $(tail -n 3 "$work/err.txt")" >&2; exit 1; }
    read -r wall user system kb <"$work/time.txt"
    echo "$wall $(echo "$user + $system" | bc -l) $kb"
}
ours() {  # kvprepare OPTIONS...: prepared to a show; prints wall s, CPU s, kvprepare's peak kB
    rm -rf "$work/prepared" "$work/show.dat"
    local prep_wall prep_cpu prep_kb show_wall show_cpu show_kb
    read -r prep_wall prep_cpu prep_kb < <(measure "$tools/kvprepare" --jobs "$jobs" "$@" \
        "$work/prepared" "$work/photos")
    read -r show_wall show_cpu show_kb < <(measure "$tools/kvshow" "$work/show.dat" "$work"/prepared/*.jpg)
    echo "$(echo "$prep_wall + $show_wall" | bc -l) $(echo "$prep_cpu + $show_cpu" | bc -l) $prep_kb"
}
theirs() {  # the same three figures; the peak is the largest convert's
    rm -rf "$work/magick" "$work/magick-rss.txt" && mkdir -p "$work/magick"
    local wall cpu kb
    find "$work/photos" -name '*.jpg' -print0 | sort -z >"$work/list"
    read -r wall cpu kb < <(measure xargs -0 -a "$work/list" -P "$jobs" -I{} \
        /usr/bin/time -f '%M' -a -o "$work/magick-rss.txt" \
        sh -c 'convert "$1" -auto-orient -resize "4096x4096>" -quality 90 "$2/$(basename "$1")"' \
        sh {} "$work/magick")
    echo "$wall $cpu $(sort -n "$work/magick-rss.txt" | tail -n 1)"
}

# Once before measuring, so that every run finds the files in the page cache.
ours >/dev/null
read -r pad_wall pad_cpu pad_kb < <(ours)
read -r caption_wall caption_cpu caption_kb < <(ours --caption name)
read -r stretch_wall stretch_cpu stretch_kb < <(ours --fit stretch)
read -r magick_wall magick_cpu magick_kb < <(theirs)
summary=$("$tools/kvprepare" --jobs "$jobs" --fit stretch "$work/check" "$work/photos" 2>&1; rm -rf "$work/check")

mb() { echo "scale=1; $1 / 1024" | bc -l; }
ratio() { echo "scale=2; $1 / $2" | bc -l | sed 's/^\./0./'; }
line() {  # NAME WALL CPU KB
    printf '%-34s %7.2f s (ratio %s), CPU %7.2f s (ratio %s), peak %s MB\n' "$1" "$2" \
        "$(ratio "$2" "$magick_wall")" "$3" "$(ratio "$3" "$magick_cpu")" "$(mb "$4")"
}
echo "50 photographs of 4032 x 3024 (25 tagged portrait), $jobs jobs each; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
line "kvprepare + kvshow, book (pad):" "$pad_wall" "$pad_cpu" "$pad_kb"
line "kvprepare + kvshow, book, captions:" "$caption_wall" "$caption_cpu" "$caption_kb"
line "kvprepare + kvshow, --fit stretch:" "$stretch_wall" "$stretch_cpu" "$stretch_kb"
printf '%-34s %7.2f s, CPU %7.2f s, peak %s MB a process\n' "ImageMagick convert (per file):" \
    "$magick_wall" "$magick_cpu" "$(mb "$magick_kb")"
echo "($summary)"
results_end
