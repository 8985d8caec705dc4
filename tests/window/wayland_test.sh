#!/usr/bin/env bash
# The game on a native Wayland desktop: a headless weston with its desktop
# shell and no X server. Without a seat (no pointer, no keyboard) the game
# says why it has no window and ends with the message for the missing mouse.
# With a seat, driven through weston_input.so like a person would: the
# window opens at 960 x 720 on 1366 x 768 with a title bar, a right click
# marks the stone under the pointer, in the window and in fullscreen
# (Alt+Enter, letterboxed), and the title bar's close button ends the game
# in order. The screens are compared with the headless runner's pictures.
#   wayland_test.sh BUILD_DIR
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/xvfb.sh"  # no X server here: only the work folder's keeping
build=$(readlink -f "$1")
work=$(mktemp -d)
chmod 755 "$work"
weston_pid=
game_pid=
cleanup() {
  local code=$?
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  end_window_test "$code"
}
trap cleanup EXIT

# A weston of its own: its socket in a runtime folder of the test's, its
# output 1366 x 768 without a panel, with the seat module or without.
start_weston() {  # name [module]
  local run="$work/$1-run"
  mkdir -m 700 "$run"
  printf '[core]\nidle-time=0\n[shell]\npanel-position=none\n' >"$work/weston.ini"
  local modules=()
  if [ -n "${2:-}" ]; then
    mkfifo "$run/input"
    modules=(--modules="$2")
  fi
  XDG_RUNTIME_DIR="$run" TIEFGRAB_WESTON_INPUT="$run/input" weston --backend=headless-backend.so --use-pixman \
    --width=1366 --height=768 --socket=wayland-test --config="$work/weston.ini" "${modules[@]}" \
    >"$work/$1-weston.txt" 2>&1 &
  weston_pid=$!
  for _ in $(seq 100); do
    [ -S "$run/wayland-test" ] && break
    sleep 0.1
  done
  [ -S "$run/wayland-test" ] || { echo "weston did not start"; cat "$work/$1-weston.txt"; exit 1; }
  export XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY=wayland-test
  input="$run/input"
}

stop_weston() {
  kill "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
  weston_pid=
}

# The game as a Wayland session starts it: no X server to fall back on.
start_game() {  # folder [NAME=VALUE...]
  mkdir -p "$1"
  cp "$build/KWB.PIC" "$1/"
  local folder=$1
  shift
  (cd "$folder" && exec env -u DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$@" "$build/tiefgrab" </dev/null \
    >out.txt 2>err.txt) &
  game_pid=$!
}

do_input() { echo "$*" >"$input"; }
key() { do_input "key $1 1"; sleep 0.03; do_input "key $1 0"; }  # a Linux input code
click() {  # x y [left|right]
  do_input "move $1 $2"
  sleep 0.05
  do_input "button ${3:-left} 1"
  sleep 0.05
  do_input "button ${3:-left} 0"
}
# Asks weston for something to be written to a file and waits for it.
ask() {  # command file
  rm -f "$2"
  do_input "$1 $2"
  for _ in $(seq 100); do
    [ -f "$2" ] && return 0
    sleep 0.05
  done
  echo "weston wrote no $2"
  exit 1
}
# The game's window and what frames it: x y w h of its content, of the
# title bar above it (a sub-surface as wide as the window, just above it).
window() {  # -> win_x win_y win_w win_h, bar_h
  local v="$work/views.txt" x y w h label
  for _ in $(seq 100); do
    ask views "$v"
    read -r win_x win_y win_w win_h < <(grep "top-level window 'Tiefgrab'" "$v" | cut -d' ' -f1-4) || true
    [ -n "${win_x:-}" ] && break
    sleep 0.1
  done
  [ -n "${win_x:-}" ] || { echo "the game's window did not appear"; cat "$v"; cat "$work"/*/err.txt; exit 1; }
  bar_h=0
  while read -r x y w h label; do
    if [ "$label" = sub-surface ] && [ "$x" = "$win_x" ] && [ "$w" = "$win_w" ] && [ $((y + h)) = "$win_y" ]; then
      bar_h=$h
    fi
  done <"$v"
}
# What is on the output, cut to a rectangle, as a PNG.
shoot() {  # file x y w h
  ask shot "$work/shot.ppm"
  convert "$work/shot.ppm" -crop "$4x$5+$2+$3" +repage "$1"
}

echo "-- a Wayland display without a seat, alone and beside an X display nobody serves"
start_weston seatless
stale=$(for n in $(seq 917 999); do [ -e "/tmp/.X11-unix/X$n" ] || { echo ":$n"; break; }; done)
for case in "seatless|no window (the Wayland display offers no seat" \
  "seatless-stale-x|no window (no X server answers at DISPLAY=$stale, and the Wayland display offers no seat"; do
  name=${case%%|*}
  if [ "$name" = seatless ]; then start_game "$work/$name"; else start_game "$work/$name" DISPLAY="$stale"; fi
  code=0
  timeout 60 tail --pid="$game_pid" -f /dev/null || true
  wait "$game_pid" || code=$?
  game_pid=
  [ "$code" -eq 0 ] || { echo "$name: the game ended with $code"; cat "$work/$name/err.txt"; exit 1; }
  grep -qF "${case#*|}" "$work/$name/err.txt" || {
    echo "$name: no reason on stderr:"; cat "$work/$name/err.txt"; exit 1; }
  grep -q "Kein Maus-Treiber erkannt !" "$work/$name/out.txt" || { echo "$name: no message for the mouse"; exit 1; }
done
stop_weston

# The headless runner's pictures of the same moments: the mark on stone
# (3, 4) in the window, then on stone (5, 6) in fullscreen.
mkdir -p "$work/headless"
cp "$build/KWB.PIC" "$work/headless/"
printf '%s\n' "wait 11" "key enter" "wait 3" "move 160 100" "press left" "release left" "wait 3" \
  "rclick 56 56" "wait 1" "png window.png" "rclick 96 84" "wait 1" "png fullscreen.png" "wait 1" \
  >"$work/headless/script.txt"
(cd "$work/headless" && "$build/tiefgrab-headless" script.txt >/dev/null) || true

echo "-- a Wayland display with a seat"
start_weston desktop "$build/tests/weston_input.so"
start_game "$work/desktop"
start=$(date +%s.%N)
window
echo "window ${win_w} x ${win_h} at ${win_x}, ${win_y}, title bar ${bar_h}"
[ "$win_w" = 960 ] && [ "$win_h" = 720 ] || { echo "not 960 x 720 on 1366 x 768"; exit 1; }
[ "$bar_h" -ge 16 ] || { echo "no title bar above the window"; cat "$work/views.txt"; exit 1; }
sleep "$(python3 -c "print(max(0, $start + 11 - $(date +%s.%N)))")"
key 28  # Return
sleep 3
click $((win_x + 480)) $((win_y + 360))  # the intro's end
sleep 3
# The pointer on the middle of screen pixel (56, 56): stone (3, 4).
click $((win_x + 56 * 3 + 1)) $((win_y + 56 * 36 / 10 + 1)) right
sleep 1
shoot "$work/desktop/window.png" "$win_x" "$win_y" "$win_w" "$win_h"
echo -n "the mark in the window: "
python3 "$here/compare.py" "$work/desktop/window.png" "$work/headless/window.png" \
  --diff "$work/window-diff.png"

# Alt+Enter: the whole output, the screen letterboxed in its middle.
do_input "key 56 1"
key 28
do_input "key 56 0"
sleep 1.5
window
[ "$win_w" = 1366 ] && [ "$win_h" = 768 ] || { echo "not fullscreen: $win_w x $win_h"; exit 1; }
# 1024 x 768 in the middle; the pointer on screen pixel (96, 84): stone (5, 6).
click $((win_x + 171 + 96 * 32 / 10 + 1)) $((win_y + 84 * 384 / 100 + 1)) right
sleep 1
shoot "$work/desktop/fullscreen.png" $((win_x + 171)) "$win_y" 1024 768
echo -n "the mark in fullscreen: "
python3 "$here/compare.py" "$work/desktop/fullscreen.png" "$work/headless/fullscreen.png" \
  --diff "$work/fullscreen-diff.png"
shoot "$work/desktop/bars.png" "$win_x" "$win_y" 171 768
[ "$(convert "$work/desktop/bars.png" -format '%[fx:maxima]' info:)" = 0 ] || { echo "the bars are not black"; exit 1; }
do_input "key 56 1"
key 28
do_input "key 56 0"
sleep 1.5
window
[ "$win_w" = 960 ] && [ "$win_h" = 720 ] || { echo "not back to 960 x 720: $win_w x $win_h"; exit 1; }

# The title bar's close button, at its right end.
click $((win_x + win_w - bar_h / 2)) $((win_y - bar_h / 2))
code=0
timeout 30 tail --pid="$game_pid" -f /dev/null || true
wait "$game_pid" || code=$?
game_pid=
[ "$code" -eq 0 ] || { echo "closing ended the game with $code"; cat "$work/desktop/err.txt"; exit 1; }
grep -q "See ya soon" "$work/desktop/out.txt" || { echo "no orderly end on close"; exit 1; }
[ -f "$work/desktop/KWB.DAT" ] && [ -f "$work/desktop/KWB.Hai" ] || { echo "files not written on close"; exit 1; }
echo "wayland test passed"
