#!/usr/bin/env bash
# Fuzzing: runs the libFuzzer harnesses of the readers of outside bytes (tests/fuzz), built by the
# fuzz preset (clang, AddressSanitizer, UBSan).
#
#   scripts/fuzz.sh [SECONDS] [HARNESS...]    long runs: every harness (or those named) for SECONDS
#                                             each (default 600), two at a time, under nice -n 19;
#                                             builds the fuzz preset first. Each harness's corpus
#                                             grows from run to run in build/fuzz/corpus/HARNESS/.
#   scripts/fuzz.sh --list                    the harnesses
#   scripts/fuzz.sh --short SECONDS HARNESS   one short run from the seeds alone, without building
#                                             (what the test command runs, label fuzz)
#
# Each run prints one line: executions, executions per second, coverage (edges and features) and
# the corpus it ended with. An input that crashes, hangs (60 s) or runs out of memory is kept in
# build/fuzz/findings/HARNESS/, the run's log in build/fuzz/logs/ (short runs: build/fuzz/short/),
# and the exit code is 1.
# Reproduce a finding with: build/fuzz/fuzzers/fuzz_HARNESS FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVANE_FUZZ_DIR:-$root/build/fuzz}
dict="$root/tests/fuzz/jpeg.dict"

fail() { echo "fuzz: $*" >&2; exit 2; }

harnesses() {
  local f
  for f in "$root"/tests/fuzz/*_fuzz.cpp; do
    f=$(basename "$f"); echo "${f%_fuzz.cpp}"
  done
}

# run_one HARNESS SECONDS CORPUS LOG: one run; prints its line, returns 1 on a finding.
run_one() {
  local name=$1 seconds=$2 corpus=$3 log=$4
  local program="$build/fuzzers/fuzz_$name" seeds="$build/seeds/$name"
  local findings="$build/findings/$name"
  [ -x "$program" ] || fail "no harness $program (build the fuzz preset: cmake --build --preset fuzz)"
  [ -d "$seeds" ] || fail "no seed corpus $seeds"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  # A hang is an input that takes 60 s: wall time, and these runs are niced on a shared machine,
  # where a process may wait several seconds for a processor.
  local options=(-max_total_time="$seconds" -timeout=60 -report_slow_units=60 -rss_limit_mb=2048
                 -print_final_stats=1 -close_fd_mask=3 -artifact_prefix="$findings/")
  case "$name" in jpeg|inspector) options+=(-dict="$dict") ;; esac
  local rc=0
  # The harness runs in a scratch folder: libFuzzer may leave files in the current one.
  (cd "$build" && exec nice -n 19 "$program" "${options[@]}" "$corpus" "$seeds") >"$log" 2>&1 || rc=$?
  local done_line execs rate
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$rc" -ne 0 ] || [ -z "$done_line" ]; then
    echo "fuzz $name: FINDING after ${execs:-?} executions (exit code $rc); log: $log"
    grep -E 'ERROR|SUMMARY|fuzz check failed|Test unit written' "$log" | head -8 | sed 's/^/  /'
    return 1
  fi
  local cov ft corp
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
  corp=$(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$done_line")
  printf 'fuzz %s: %s s, %s executions (%s/s), coverage %s edges %s features, corpus %s\n' \
    "$name" "$seconds" "$execs" "$rate" "$cov" "$ft" "$corp"
}

case "${1:-}" in
  --list) harnesses; exit 0 ;;
  --short)
    [ $# -eq 3 ] || fail "usage: scripts/fuzz.sh --short SECONDS HARNESS"
    [[ "$2" =~ ^[1-9][0-9]*$ ]] || fail "--short takes a whole number of seconds"
    scratch="$build/short/$3"
    rm -rf "$scratch"
    run_one "$3" "$2" "$scratch" "$build/short/$3.log"
    exit $?
    ;;
esac

seconds=600
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1; shift
  [ "$seconds" -gt 0 ] || fail "SECONDS must be at least 1"
fi
selected=("$@")
[ ${#selected[@]} -gt 0 ] || mapfile -t selected < <(harnesses)
for name in "${selected[@]}"; do
  [ -f "$root/tests/fuzz/${name}_fuzz.cpp" ] || fail "no harness '$name' (scripts/fuzz.sh --list)"
done

cd "$root"
cmake --preset fuzz >/dev/null
nice -n 19 cmake --build --preset fuzz -j 2 >/dev/null

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
echo "fuzz: ${#selected[@]} harnesses, $seconds s each, two at a time"
for name in "${selected[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n || true; done
  ( run_one "$name" "$seconds" "$build/corpus/$name" "$build/logs/$name.log" >"$results/$name" 2>&1
    echo $? >"$results/$name.rc" ) &
done
wait
status=0
for name in "${selected[@]}"; do
  cat "$results/$name"
  [ "$(cat "$results/$name.rc")" = 0 ] || status=1
done
exit $status
