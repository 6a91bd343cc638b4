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
#   square pages, letterboxed, --max-side 4096, quality 90), and --fit stretch (the same work as
#   ImageMagick's: upright, bounded, re-encoded only where a lossless turn cannot do);
# - ImageMagick as people use it for this, one process per core: convert -auto-orient
#   -resize '4096x4096>' -quality 90 for each file.
# Printed: wall-clock seconds, the ratio of each kvprepare run to ImageMagick's, and peak resident
# memory (of kvprepare's process; of the largest convert). Goal: at most 0.5 of ImageMagick's time
# and under 300 MB.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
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
# wall seconds and peak resident kilobytes of a command, from GNU time.
measure() {
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" ||
        { echo "prepare_bench: $1 failed: $(tail -n 3 "$work/err.txt")" >&2; exit 1; }
    cat "$work/time.txt"
}
ours() {  # kvprepare OPTIONS...: prepared to a show; prints seconds and kvprepare's peak kB
    rm -rf "$work/prepared" "$work/show.dat"
    local start end prep show
    start=$(date +%s.%N)
    prep=$(measure "$tools/kvprepare" --jobs "$jobs" "$@" "$work/prepared" "$work/photos")
    show=$(measure "$tools/kvshow" "$work/show.dat" "$work"/prepared/*.jpg)
    end=$(date +%s.%N)
    echo "$(echo "$end - $start" | bc -l) ${prep#* } ${show#* }"
}
theirs() {
    rm -rf "$work/magick" && mkdir -p "$work/magick"
    local start end
    start=$(date +%s.%N)
    find "$work/photos" -name '*.jpg' -print0 | sort -z |
        xargs -0 -P "$jobs" -I{} /usr/bin/time -f '%M' -a -o "$work/magick-rss.txt" \
            sh -c 'convert "$1" -auto-orient -resize "4096x4096>" -quality 90 "$2/$(basename "$1")"' \
            sh {} "$work/magick"
    end=$(date +%s.%N)
    echo "$(echo "$end - $start" | bc -l) $(sort -n "$work/magick-rss.txt" | tail -n 1)"
}

rm -f "$work/magick-rss.txt"
# Once each before measuring, so that every run finds the files in the page cache.
ours >/dev/null
read -r pad_s pad_kb _ < <(ours)
read -r stretch_s stretch_kb _ < <(ours --fit stretch)
read -r magick_s magick_kb < <(theirs)
summary=$("$tools/kvprepare" --jobs "$jobs" --fit stretch "$work/check" "$work/photos" 2>&1; rm -rf "$work/check")

mb() { echo "scale=1; $1 / 1024" | bc -l; }
ratio() { echo "scale=2; $1 / $magick_s" | bc -l; }
echo "50 photographs of 4032 x 3024 (25 tagged portrait), $jobs jobs each"
printf 'kvprepare, book (pad) to a show:  %6.2f s, ratio %s to ImageMagick, peak %s MB\n' \
    "$pad_s" "$(ratio "$pad_s")" "$(mb "$pad_kb")"
printf 'kvprepare, --fit stretch to a show: %6.2f s, ratio %s to ImageMagick, peak %s MB\n' \
    "$stretch_s" "$(ratio "$stretch_s")" "$(mb "$stretch_kb")"
printf 'ImageMagick convert -auto-orient -resize 4096x4096> -quality 90: %6.2f s, peak %s MB a process\n' \
    "$magick_s" "$(mb "$magick_kb")"
echo "($summary)"
