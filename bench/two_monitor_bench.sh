# Sourced by bench/photo_bench.sh --two-monitors (see there): the real saver on two monitors and on
# the primary alone against glslideshow, one process per monitor. Uses photo_bench.sh's root,
# native, win64, set (the photographs), seconds and runs.
primary_size=1920x1080
second_size=1280x1024
primary_area=1920x1080+0+0
second_area=1280x1024+1920+0
title="Photo Bench Book"

load=$(cut -d' ' -f1-3 /proc/loadavg)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
command -v xdotool >/dev/null || { echo "photo_bench: xdotool is missing (scripts/setup.sh installs it)" >&2; exit 1; }

mkdir -p "$work/saver"
"$native/tools/kvshow" --faces 0 --turn-step -3 --pause 3 --distance 1 --tilt 20 --title "$title" \
    "$work/saver/Photo Book.dat" "$set"/photo*.jpg >/dev/null
cp "$win64/kelvane.scr" "$work/saver/Photo Book.scr"
mkdir -p "$work/home"
printf 'imageDirectory:\t%s\ngrabDesktopImages:\tFalse\nchooseRandomImages:\tTrue\n' \
    "$set" > "$work/home/.xscreensaver"

# One session, both monitors; inside it each run plays the saver on both monitors, the peers on
# both, the saver on the primary alone and the peer on the primary alone, in that order.
KELVANE_MONITORS="$primary_size $second_size right" "$root/scripts/wine-session.sh" sh -c '
    work=$1 seconds=$2 runs=$3 probe=$4 title=$5 primary=$6 second=$7
    key="HKCU\\Software\\Quorlane\\Made with Vistrelle\\$title"
    # The probe waits for a pixel that is not black: the desktop must be black here.
    xsetroot -solid black
    # The saver, ended by a key after the given seconds; timed from the Unix side (/usr/bin/time on
    # the Wine process, which is the program itself while the session keeps its server).
    saver() {
        "$WINE" reg add "$key" /v EveryMonitor /t REG_DWORD /d "$2" /f >/dev/null 2>&1
        (sleep "$seconds"; xdotool key space) &
        closer=$!
        (cd "$work/saver" && "$probe" --timeout "$((seconds + 30))" $3 "$work/$1.first" \
            /usr/bin/time -f "%e %U %S %M" -o "$work/$1.time" "$WINE" "Photo Book.scr" /s) \
            >/dev/null 2>&1 || true
        wait "$closer" 2>/dev/null || true
        sleep 1
    }
    # glslideshow over each given area, one process each, all started together.
    peers() {
        name=$1
        shift
        areas=""
        for area in "$@"; do areas="$areas --area $area"; done
        HOME="$work/home" PATH="/usr/libexec/xscreensaver:$PATH" "$probe" --timeout "$((seconds + 30))" \
            $areas "$work/$name.first" sh -c "
                i=0
                for area in $*; do
                    /usr/bin/time -f \"%e %U %S %M\" -o \"$work/$name.time.\$i\" timeout -s INT $seconds \
                        glslideshow -window -geometry \"\$area\" >/dev/null 2>&1 &
                    i=\$((i + 1))
                done
                wait" >/dev/null 2>&1 || true
        sleep 1
    }
    run=1
    while [ "$run" -le "$runs" ]; do
        saver "saver2.$run" 1 "--area $primary --area $second"
        peers "peers2.$run" "$primary" "$second"
        saver "saver1.$run" 0 "--area $primary"
        peers "peers1.$run" "$primary"
        run=$((run + 1))
    done
' bench "$work" "$seconds" "$runs" "$native/bench/first_picture_probe" "$title" "$primary_area" \
    "$second_area"

# The time to the first photograph on monitor $2 from the probe's file $1, or -1.
first_of() { v=$(sed -n "s/^first_picture_ms$2=//p" "$1" 2>/dev/null); echo "${v:--1}"; }

# The figures of one kind of run (saver2, peers2, saver1, peers1) over the runs: medians of CPU per
# second and peak MB (a kind with several processes: their sums) and of each monitor's first
# photograph.
figures() {
    kind=$1 monitors=$2
    cpus="" mbs="" firsts0="" firsts1=""
    run=1
    while [ "$run" -le "$runs" ]; do
        cpu=0 mb=0
        for file in "$work/$kind.$run.time" "$work/$kind.$run.time".*; do
            [ -s "$file" ] || continue
            cpu=$(awk -v a="$cpu" -v b="$(cpu_of "$file")" 'BEGIN { printf "%.3f", a + b }')
            mb=$((mb + $(mb_of "$file")))
        done
        cpus="$cpus $cpu" mbs="$mbs $mb"
        firsts0="$firsts0 $(first_of "$work/$kind.$run.first" .0)"
        [ "$monitors" = 1 ] || firsts1="$firsts1 $(first_of "$work/$kind.$run.first" .1)"
        run=$((run + 1))
    done
    eval "${kind}_cpu=$(echo "$cpus" | median) ${kind}_mb=$(echo "$mbs" | median)"
    eval "${kind}_first0=$(echo "$firsts0" | median) ${kind}_first1=$(echo "$firsts1" | median)"
}
for kind in saver2 peers2; do figures "$kind" 2; done
for kind in saver1 peers1; do figures "$kind" 1; done
for kind in saver2 saver1; do
    [ -s "$work/$kind.1.time" ] || { echo "photo_bench: the saver did not run ($kind)" >&2; exit 1; }
done

holds() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b ? "holds" : "does NOT hold") }'; }
# A first photograph holds when it came, and no later than the peer's (or the peer's never came).
first_holds() { awk -v a="$1" -v b="$2" 'BEGIN { print (a >= 0 && (b < 0 || a <= b) ? "holds" : "does NOT hold") }'; }

echo "photographs: $# of 6000 x 4000 (mate-backgrounds); monitors $primary_size (primary) and $second_size right of it, Xorg dummy driver, the saver under Wine (llvmpipe); $seconds s per run, medians of $runs alternating runs; load before: $load"
printf 'two monitors: saver %s CPU s per s, peak resident set %s MB, first photograph %s (primary) and %s (second)\n' \
    "$saver2_cpu" "$saver2_mb" "$(seconds_of "$saver2_first0")" "$(seconds_of "$saver2_first1")"
printf '              glslideshow x 2: %s CPU s per s together, %s MB together, first photograph %s and %s\n' \
    "$peers2_cpu" "$peers2_mb" "$(seconds_of "$peers2_first0")" "$(seconds_of "$peers2_first1")"
printf '              goals: CPU at most the peers'"'"' (ratio %s) %s; memory at most theirs (ratio %s) %s; first photograph no later on the primary %s, on the second %s\n' \
    "$(ratio "$saver2_cpu" "$peers2_cpu")" "$(holds "$saver2_cpu" "$peers2_cpu")" \
    "$(ratio "$saver2_mb" "$peers2_mb")" "$(holds "$saver2_mb" "$peers2_mb")" \
    "$(first_holds "$saver2_first0" "$peers2_first0")" "$(first_holds "$saver2_first1" "$peers2_first1")"
printf 'one monitor (the primary alone): saver %s CPU s per s, %s MB, first photograph %s; glslideshow %s CPU s per s, %s MB, first photograph %s (CPU ratio %s, memory ratio %s)\n' \
    "$saver1_cpu" "$saver1_mb" "$(seconds_of "$saver1_first0")" "$peers1_cpu" "$peers1_mb" \
    "$(seconds_of "$peers1_first0")" "$(ratio "$saver1_cpu" "$peers1_cpu")" "$(ratio "$saver1_mb" "$peers1_mb")"
