# Shared by the window tests: a private Xvfb display and helpers to find,
# drive and photograph the game's window like a person would.
set -euo pipefail

# The common start of a window test: BUILD_DIR from the arguments, a work
# folder and a display. A test that fails keeps its work folder (the
# screenshots, the headless pictures, the game's output) in the build's
# test-tmp/ and says where.
begin_window_test() {  # BUILD_DIR
  build=$(readlink -f "$1")
  work=$(mktemp -d)
  chmod 755 "$work"
  trap 'end_window_test $?' EXIT
  start_xvfb
}

end_window_test() {  # exit code
  stop_xvfb
  if [ "$1" -ne 0 ] && [ -d "$work" ]; then
    local kept
    kept="$build/test-tmp/$(basename "$0" .sh)-failed"
    rm -rf "$kept"
    mkdir -p "$build/test-tmp"
    cp -r "$work" "$kept" 2>/dev/null || true
    echo "kept for a look: $kept" >&2
  fi
  rm -rf "$work"
}

# Xvfb picks a free display itself and writes its number once it accepts
# clients, so two tests never share a display, not even one still ending.
# Without -noreset an X server starts over each time its last client
# leaves, and drops the connections that come meanwhile: a game started
# as the readiness check or a window search ends finds no X server there
# (13 starts of 720 under load).
start_xvfb() {
  local numfile
  numfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -ac -nolisten tcp -noreset 3>"$numfile" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 300); do
    if [ -s "$numfile" ] && grep -q '^[0-9][0-9]*$' "$numfile"; then
      export DISPLAY=:$(cat "$numfile")
      # Ready when a client gets an answer.
      for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
      done
      rm -f "$numfile"
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$numfile"
  echo "no Xvfb display could be started" >&2
  return 1
}

# Once it has ended its number may be another process's: it is forgotten.
stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}

# The X server gone at once, as when it crashes.
kill_xvfb() {
  kill -KILL "$XVFB_PID"
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=
}

# The game's window id, waiting for it to appear. With the game's process
# id and folder, a game that ended or never opened its window is reported
# with what it printed.
find_window() {  # [pid folder]
  for _ in $(seq 300); do
    local w
    w=$(xdotool search --name '^Tiefgrab$' 2>/dev/null | head -n 1 || true)
    if [ -n "$w" ]; then echo "$w"; return 0; fi
    if [ -n "${1:-}" ] && ! kill -0 "$1" 2>/dev/null; then
      echo "the game ended before its window appeared" >&2
      break
    fi
    sleep 0.1
  done
  echo "the game's window did not appear on $DISPLAY" >&2
  if [ -n "${2:-}" ]; then
    echo "--- its output:" >&2; cat "$2/out.txt" >&2 2>/dev/null || true
    echo "--- its errors:" >&2; cat "$2/err.txt" >&2 2>/dev/null || true
  fi
  return 1
}

# The game started in FOLDER (its picture copied there), without sound:
# its process id in pid, its window in w.
start_game_in() {  # folder
  mkdir -p "$1"
  cp "$build/KWB.PIC" "$1/"
  (cd "$1" && SDL_AUDIODRIVER=dummy exec "$build/tiefgrab" >out.txt 2>err.txt) &
  pid=$!
  w=$(find_window "$pid" "$1")
}

# A point of the 320 x 200 screen in the window (960 x 720 at start).
game_x() { echo $(( $1 * 3 + 1 )); }
game_y() { echo $(( ($1 * 36 + 18) / 10 )); }

click_at() {  # window x y [button]
  xdotool mousemove --window "$1" "$(game_x "$2")" "$(game_y "$3")" sleep 0.1 click "${4:-1}"
}

shoot() {  # window file
  import -window "$1" "$2"
}

# The colour of one pixel of a picture, as srgb(R,G,B).
pixel() {  # file x y
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 -format "%[pixel:p{0,0}]" info:
}

# Past the notice and through the intro to the main screen, like a player.
to_main_screen() {  # window
  sleep 11
  xdotool key --window "$1" Return
  sleep 3
  click_at "$1" 160 100
  sleep 2
}
