#!/usr/bin/env bash
# The test command: sets up the machine when needed, builds the presets and runs the tests with
# ctest. Without arguments it runs every test, as CI does: full setup, the native (sanitized), win64,
# win32 and fuzz presets, and ctest inside a private Wine session (own Xvfb, own prefix): unit
# tests, Wine cases, static checks and a short run of every fuzz harness.
#
#   scripts/test.sh [CTEST ARGS...]      e.g. scripts/test.sh -L unit, scripts/test.sh -R wine.data
#
# With arguments, it builds the native preset first and asks ctest which tests they choose, then
# prepares only what those need: unit tests the native build alone (and setup's packages); Wine
# cases the Windows builds, setup's Wine and the Wine session; static checks the Windows builds;
# fuzz tests the fuzz preset.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

setup() {
  echo "== setup${1:+ ($1)}"
  if [ "$(id -u)" = 0 ]; then
    bash scripts/setup.sh "$@"
  else
    sudo bash scripts/setup.sh "$@"
  fi
}

build() {
  local preset
  for preset in "$@"; do
    echo "== build $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
  done
}

if [ $# -eq 0 ]; then
  setup
  build native win64 win32 fuzz
  echo "== test"
  exec scripts/wine-session.sh ctest --test-dir build/native --output-on-failure -j "$jobs"
fi

setup --packages
build native
chosen=$(ctest --test-dir build/native -N "$@" | awk '/Test +#[0-9]+:/ {print $3}')
presets=()
session=no
want() {
  case " ${presets[*]:-} " in *" $1 "*) ;; *) presets+=("$1") ;; esac
}
for name in $chosen; do
  case "$name" in
    wine.*|wine32.*) want win64; want win32; session=yes ;;
    static.*) want win64; want win32 ;;
    fuzz.*) want fuzz ;;
  esac
done
if [ ${#presets[@]} -gt 0 ]; then
  setup
  build "${presets[@]}"
fi

echo "== test"
if [ "$session" = yes ]; then
  exec scripts/wine-session.sh ctest --test-dir build/native --output-on-failure -j "$jobs" "$@"
fi
exec ctest --test-dir build/native --output-on-failure -j "$jobs" "$@"
