# Shared by the window tests: a private Xvfb display and helpers to find,
# drive and photograph the game's window like a person would.
set -euo pipefail

# The common start of a window test: BUILD_DIR from the arguments, a work
# folder removed at the end, and a display.
begin_window_test() {  # BUILD_DIR
  build=$(readlink -f "$1")
  work=$(mktemp -d)
  chmod 755 "$work"
  trap 'stop_xvfb; rm -rf "$work"' EXIT
  start_xvfb
}

start_xvfb() {
  for n in $(seq 90 140); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then
      Xvfb :$n -screen 0 1280x1024x24 -ac -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=:$n
      for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
      done
      kill $XVFB_PID 2>/dev/null || true
    fi
  done
  echo "no Xvfb display could be started" >&2
  return 1
}

stop_xvfb() { [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true; }

# The game's window id, waiting for it to appear.
find_window() {
  for _ in $(seq 100); do
    local w
    w=$(xdotool search --name '^Tiefgrab$' 2>/dev/null | head -n 1 || true)
    if [ -n "$w" ]; then echo "$w"; return 0; fi
    sleep 0.1
  done
  echo "the game's window did not appear" >&2
  return 1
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
