# Shell functions of the scripts that run the real saver full screen inside a Wine session
# (scripts/demo.sh, bench/soak.sh); sourced, not run. The caller defines fail MESSAGE.

# start_full_screen NAME SECONDS: starts "NAME.scr /s" from the current folder and waits until its
# window shows on the display, at most SECONDS; sets saver_pid.
start_full_screen() {
  "$WINE" "$1.scr" /s &
  saver_pid=$!
  # The window appears once the show is open and the scene set up.
  for _ in $(seq $(($2 * 10))); do
    xdotool search --name "Screen Saver" >/dev/null 2>&1 && return 0
    kill -0 "$saver_pid" 2>/dev/null || fail "the saver ended before its window appeared"
    sleep 0.1
  done
  fail "no saver window after $2 s"
}

# end_with_key_press: a key press ends the run, as it would for a user; sets saver_code to the
# saver's exit code. Fails (and kills it) when the saver still runs 10 s later.
end_with_key_press() {
  xdotool key space
  saver_code=0
  for _ in $(seq 100); do kill -0 "$saver_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$saver_pid" 2>/dev/null; then
    kill "$saver_pid" 2>/dev/null || true
    fail "the saver did not end on a key press"
  fi
  wait "$saver_pid" || saver_code=$?
}
