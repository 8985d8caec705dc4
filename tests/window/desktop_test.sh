#!/usr/bin/env bash
# The windowed game on a desktop that does not end it politely: the
# terminal it was started from closes (SIGHUP), the picture file is
# damaged (its message stays readable in the window), the X server goes
# away in the middle of the options dialog. Each time what the player
# changed is in KWB.DAT and the game ends with 0.
#   desktop_test.sh BUILD_DIR
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/xvfb.sh"
begin_window_test "$1"

start_game() {  # folder
  mkdir -p "$1"
  [ -f "$1/KWB.PIC" ] || cp "$build/KWB.PIC" "$1/"
  mkdir -p "$1/home"
  (cd "$1" && HOME="$1/home" XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy exec "$build/tiefgrab" >out.txt 2>err.txt) &
  pid=$!
  w=$(find_window "$pid" "$1")
}

# The options dialog, then "+" of the mine percentage: 1 % becomes 2 %.
raise_percentage() {  # window
  click_at "$1" 260 170
  sleep 1
  click_at "$1" 158 128
  sleep 1
}

percentage_saved() {  # folder
  [ -f "$1/KWB.DAT" ] && [ "$(sed -n 4p "$1/KWB.DAT" | tr -d '\r')" = 2 ]
}

# The game ends with 0 and both files hold what the player did.
ended_in_order() {  # folder what
  local code=0
  wait "$pid" || code=$?
  [ "$code" -eq 0 ] || { echo "$2 ended the game with $code"; cat "$1/err.txt"; exit 1; }
  percentage_saved "$1" || { echo "KWB.DAT lacks the change after $2"; exit 1; }
  [ -f "$1/KWB.Hai" ] || { echo "no KWB.Hai after $2"; exit 1; }
}

echo "-- a screenshot with Print Screen and with Ctrl+S, then SIGHUP in the options dialog"
start_game "$work/hup"
to_main_screen "$w"
xdotool key --window "$w" Print
sleep 0.5
xdotool key --window "$w" ctrl+s
sleep 0.5
shots=("$work/hup/home/Pictures"/tiefgrab-*.png)
[ ${#shots[@]} -eq 2 ] || { echo "not two screenshots: ${shots[*]}"; exit 1; }
for s in "${shots[@]}"; do
  [ "$(identify -format %wx%h "$s")" = 1280x960 ] || { echo "$s is not 1280 x 960"; exit 1; }
done
# The " Neu" button's face at its place in the picture (4 x 4.8 per pixel).
[ "$(pixel "${shots[0]}" $((300 * 4 + 2)) $((153 * 48 / 10 + 2)))" = "srgb(0,142,0)" ] || {
  echo "the screenshot does not show the main screen"; exit 1; }
grep -q "tiefgrab: screenshot saved as $work/hup/home/Pictures/tiefgrab-" "$work/hup/err.txt" || {
  echo "no confirmation on stderr"; exit 1; }
raise_percentage "$w"
kill -HUP "$pid"
ended_in_order "$work/hup" SIGHUP

echo "-- a damaged picture file: its message stays in the window"
mkdir -p "$work/picture"
head -c 1000 "$build/KWB.PIC" >"$work/picture/KWB.PIC"
start_game "$work/picture"
sleep 11
xdotool key --window "$w" Return
sleep 4  # the intro has given up by now
kill -0 "$pid" 2>/dev/null || { echo "the window closed at once"; exit 1; }
shoot "$w" "$work/picture/message.png"
# The first line of the text screen holds the message in light grey.
grey=$(convert "$work/picture/message.png" -crop 960x30+0+0 +repage -fill black +opaque "rgb(170,170,170)" \
  -format "%[fx:mean>0?1:0]" info:)
[ "$grey" = 1 ] || { echo "the message is not on the window's text screen"; exit 1; }
xdotool key --window "$w" space 2>/dev/null || true  # the window may be gone before the key is let go
for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { echo "a key did not end the message"; exit 1; }
wait "$pid" || { echo "the picture's message did not end with 0"; exit 1; }
grep -q "Intro.PIC nicht gefunden" "$work/picture/out.txt" || { echo "the message is not on stdout"; exit 1; }

echo "-- the X server goes away in the options dialog"
start_game "$work/gone"
to_main_screen "$w"
raise_percentage "$w"
kill_xvfb
ended_in_order "$work/gone" "the lost display"
if grep -v '^tiefgrab: ' "$work/gone/err.txt"; then echo "stderr carries more than the game's own lines"; exit 1; fi
echo "desktop test passed"
