#!/usr/bin/env bash
# The saver's soak: a book of 4032 x 3024 photographs (Debian's MATE nature desktop photographs,
# scaled and cropped with ImageMagick) with two songs, played full screen by the real saver under
# Wine for MINUTES (default 60), with a pause of 1 s, so that the book reloads its four pictures
# every few seconds. It reads the saver's working set, private bytes and handle count (through the
# system, bench/process_sample_win.cpp) and the files in the temporary folder every 5 s, and keeps one
# sample a minute: the median figures of the minute (the level while a page turns, since the
# figures swing with the reload cycle) and the most temporary files. It prints every sample, the
# first and the last, the drift per hour (the slope of a straight line fitted through the samples
# from the second minute on, so that the start-up does not count, and through the second half
# alone, once the process has settled), and each rise of the working set of more than 1 MiB from
# one minute to the next. Every reading is also kept, with its time, in build/soak/readings.txt.
# Runs under nice -n 19, in a Wine session of its own. KELVANE_SOAK_SETUP=0 skips scripts/setup.sh
# (for a machine already set up while another setup holds its lock).
#
#   bench/soak.sh [MINUTES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
saver_name="Soak Book"

fail() { echo "soak: $*" >&2; exit 1; }
say() { echo "soak: $*"; }

# ---- inside the Wine session: install, run, sample, end ---------------------------------------
if [ "${1:-}" = "--in-session" ]; then
  minutes=$2 show=$3 songs=$4 samples=$5
  all_readings=$(dirname "$samples")/readings.txt
  . "$root/scripts/saver-run.sh"
  folder="$WINEPREFIX/drive_c/Program Files/Kelvane Soak"
  mkdir -p "$folder"
  cp "$root/build/win64/kelvane.scr" "$folder/$saver_name.scr"
  cp "$show" "$folder/$saver_name.dat"
  cp "$songs"/juk*.wav "$folder/"
  cp "$root/build/win64/process_sample.exe" "$WINEPREFIX/drive_c/"
  temp=$(ls -d "$WINEPREFIX"/drive_c/users/*/Temp | head -1)

  cd "$folder"
  start_full_screen "$saver_name" 30
  say "playing; a sample for each of $minutes minutes"

  # saver_alive_in MINUTE: fails with the saver's exit code when it has ended.
  saver_alive_in() {
    kill -0 "$saver_pid" 2>/dev/null && return 0
    local code=0
    wait "$saver_pid" || code=$?
    fail "the saver ended in minute $1 (exit code $code)"
  }

  start=$(date +%s)
  for minute in $(seq 1 "$minutes"); do
    # The figures swing with the book's reload cycle (a turn, the pause, four decodes of some
    # 36 MB each: several seconds; the slots are emptied, then filled above the level of the turn):
    # a reading every 5 s, and the median of the minute is the level while the page turns, which a
    # leak raises. Temporary files: the most seen in the minute.
    readings=""
    while [ "$(date +%s)" -lt $((start + minute * 60)) ]; do
      saver_alive_in "$minute"
      # A sample can fail while the saver ends under it: then the saver's own end is the news.
      reading=""
      for _ in 1 2 3; do
        reading=$(cd "$WINEPREFIX/drive_c" && "$WINE" 'C:\process_sample.exe' "$saver_name.scr" --regions | tr -d '\r') &&
          break
        reading=""
        say "minute $minute: a sample failed; trying again"
        sleep 1
        saver_alive_in "$minute"
      done
      [ -n "$reading" ] || fail "could not sample the saver in minute $minute (it still runs)"
      readings+=$reading
      echo "$(( $(date +%s) - start )) $reading" >>"$all_readings"
      files=$(find "$temp" -maxdepth 1 -type f -printf '%f\n' | sort | tr '\n' ' ')
      count=$(find "$temp" -maxdepth 1 -type f | wc -l)
      readings+=$'\n'"TempFiles=$count Names=${files% }"$'\n'
      sleep 5
    done
    line=$(awk -F'[= ]' '
      function median(v, count,   i, j, x) {
        for (i = 2; i <= count; ++i)
          for (j = i; j > 1 && v[j - 1] > v[j]; --j) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
        return v[int((count + 1) / 2)]
      }
      /^WorkingSet=/ { ++n; ws[n] = $2; pb[n] = $4; h[n] = $6; c[n] = $10 }
      /^TempFiles=/ { if ($2 > t) { t = $2; names = $0; sub(/^TempFiles=[0-9]+ Names=/, "", names) } }
      END {
        printf "WorkingSet=%.0f PrivateBytes=%.0f Handles=%d Committed=%.0f TempFiles=%d Names=%s",
          median(ws, n), median(pb, n), median(h, n), median(c, n), t, names
      }
    ' <<<"$readings")
    echo "$minute $line" | tee -a "$samples"
  done

  end_with_key_press
  left=$(find "$temp" -maxdepth 1 -type f -printf '%f ' )
  echo "end TempFilesLeft=${left:-none}" >>"$samples"
  exit 0
fi

# ---- outside: options, setup, build, the show ---------------------------------------------------
minutes=${1:-60}
. "$root/bench/results.sh"
results_begin "soak.sh"
[[ "$minutes" =~ ^[1-9][0-9]*$ ]] || fail "MINUTES must be a whole number of at least 1"
cd "$root"
say "setup"
if [ "${KELVANE_SOAK_SETUP:-1}" = 0 ]; then
  say "setup skipped (KELVANE_SOAK_SETUP=0)"
elif [ "$(id -u)" = 0 ]; then bash scripts/setup.sh >/dev/null; else sudo bash scripts/setup.sh >/dev/null; fi
say "building the saver and the sampler (win64) and the show writer (native-release)"
cmake --preset win64 >/dev/null
nice -n 19 cmake --build --preset win64 --target kelvane process_sample >/dev/null
cmake --preset native-release >/dev/null
nice -n 19 cmake --build --preset native-release --target kvshow >/dev/null

pictures_dir=/usr/share/backgrounds/mate/nature
[ -d "$pictures_dir" ] || fail "no photographs in $pictures_dir (Debian package mate-backgrounds)"
work="$root/build/soak"
mkdir -p "$work/photos" "$work/songs"
photos=("$pictures_dir"/*.jpg)
pictures=()
for photo in "${photos[@]:0:8}"; do
  big="$work/photos/$(basename "$photo")"
  if [ ! -s "$big" ]; then
    # Today's camera size: 4032 x 3024, filled and cropped, at a camera's quality.
    nice -n 19 convert "$photo" -resize '4032x3024^' -gravity center -extent 4032x3024 \
      -quality 92 -interlace none "$big"
  fi
  pictures+=("$big")
done
[ ${#pictures[@]} -ge 4 ] || fail "too few photographs in $pictures_dir"
sox -n -r 22050 -c 1 "$work/songs/jukA0001.wav" synth 40 sine 440 vol 0.2
sox -n -r 22050 -c 1 "$work/songs/jukB0002.wav" synth 25 sine 660 vol 0.2
show="$work/$saver_name.dat"
rm -f "$show"
build/native-release/tools/kvshow --faces 0 --pause 1 --turn-step -3 --tilt 20 \
  --banner "Soak: $minutes minutes" --title "$saver_name" "$show" "${pictures[@]}" >/dev/null
say "show: $(du -h "$show" | cut -f1) with ${#pictures[@]} photographs of 4032 x 3024, two songs"

samples="$work/samples.txt"
: >"$samples"
: >"$work/readings.txt"
KELVANE_SCREEN=${KELVANE_SCREEN:-1024x768x24} nice -n 19 \
  scripts/wine-session.sh "$0" --in-session "$minutes" "$show" "$work/songs" "$samples"

# ---- the figures ------------------------------------------------------------------------------
awk '
  function field(name,   i, kv) {
    for (i = 2; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
    return ""
  }
  function show(label) {
    printf "%s (minute %d): working set %.1f MiB, private bytes %.1f MiB, committed by the Windows side %.1f MiB, handles %d, temporary files %d\n",
      label, $1, field("WorkingSet") / 1048576, field("PrivateBytes") / 1048576, field("Committed") / 1048576,
      field("Handles"), field("TempFiles")
  }
  # No "-0.0": a slope that rounds to zero prints as "+0.0".
  function unsigned(v) { return (v > -0.05 && v < 0.05) ? 0 : v }
  # The slope per hour of a straight line fitted through the samples of minutes first..last.
  function slope(v, first, last,   m, n, x, sx, sxx, sv, sxv, d) {
    for (m = first; m <= last; ++m) {
      if (!(m in v)) continue
      x = m / 60; n++; sx += x; sxx += x * x; sv += v[m]; sxv += x * v[m]
    }
    d = n * sxx - sx * sx
    return (n >= 2 && d > 0) ? unsigned((n * sxv - sx * sv) / d) : 0
  }
  function drift(first, last) {
    if (last - first < 1) return
    printf "drift per hour (minutes %d to %d): working set %+.1f MiB, private bytes %+.1f MiB, committed by the Windows side %+.1f MiB, handles %+.1f\n",
      first, last, slope(ws, first, last), slope(pb, first, last), slope(cm, first, last), slope(h, first, last)
  }
  $1 == "end" { left = $0; sub(/^end TempFilesLeft=/, "", left); next }
  {
    if (NR == 1) show("first")
    last = $0; m = $1; count = m
    ws[m] = field("WorkingSet") / 1048576; pb[m] = field("PrivateBytes") / 1048576; h[m] = field("Handles")
    cm[m] = field("Committed") / 1048576
    if (m >= 2 && (m - 1) in ws && ws[m] - ws[m - 1] > 1)
      rises = rises (rises == "" ? "" : ", ") sprintf("minute %d (%+.1f MiB)", m, ws[m] - ws[m - 1])
  }
  END {
    $0 = last; show("last ")
    if (count < 3) {
      print "drift per hour: needs samples of at least two minutes after the first (MINUTES >= 3)"
    } else {
      drift(2, count)
      # The second half alone: whether the level still moves once the process has settled.
      if (count >= 6) drift(int(count / 2) + 1, count)
    }
    printf "working set rises of more than 1 MiB from one minute to the next: %s\n", (rises == "" ? "none" : rises)
    printf "temporary files left after the saver ended: %s\n", (left == "" ? "none" : left)
  }' "$samples"
results_end
