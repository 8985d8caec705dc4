#!/usr/bin/env bash
# Real sound: the windowed game records its first seconds of play through
# SDL's disk audio driver; the first notes of melody 1 are found at the
# frequencies and lengths of the notation, and a layer change's glide.
#   sound_test.sh BUILD_DIR
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/xvfb.sh"
begin_window_test "$1"
cp "$build/KWB.PIC" "$work/"

record() {
  rm -f "$work/sound.raw" "$work/KWB.DAT" "$work/KWB.Hai"
  (cd "$work" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" exec "$build/tiefgrab" >out.txt 2>&1) &
  local pid=$!
  local w
  w=$(find_window "$pid" "$work")
  to_main_screen "$w"
  sleep 3
  xdotool key --window "$w" 2
  sleep 1
  xdotool key --window "$w" 1
  sleep 1.5
  "$build/tests/send_close" "$w"
  wait "$pid"
}

# A recording in real time can be disturbed by a busy machine: one more
# try before the test fails.
record
if ! python3 "$here/analyse_sound.py" "$work/sound.raw"; then
  echo "-- once more"
  record
  python3 "$here/analyse_sound.py" "$work/sound.raw"
fi
