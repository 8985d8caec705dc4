#!/usr/bin/env bash
# The effects keep their length on a busy machine: with every core busy
# (stress-ng), the windowed game under Xvfb plays a layer change each way,
# a mine hit's flash and, when its window is closed, the exit effect; the
# moments its speaker really changed and the close request came (the
# stats file) give each effect's length, which must be that of the
# headless runner's model within a frame.
#   effects_test.sh BUILD_DIR
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/xvfb.sh"
begin_window_test "$1"

source "$here/timeline.sh"
# 10 x 10 x 2 at 8 %: sixteen mines, so that clicking every stone of the
# first layer hits one.
settings() { printf '10\r\n10\r\n2\r\n8\r\n2.\r\n1.\r\n'; }
# At each moment (seconds from the start) one action: past the notice and
# the intro, a layer deeper and back, every stone of the first layer (the
# flash comes at the first mine), " Neu" ends the review, the window is
# closed.
steps=("11.0 key Return" "14.0 click 160 100" "17.0 key 2" "18.0 key 1")
for i in $(seq 0 99); do
  steps+=("$((19 + i * 15 / 100)).$(printf '%02d' $((i * 15 % 100))) click $((20 * (i % 10 + 1) - 4)) $((14 * (i / 10 + 1)))")
done
steps+=("36.0 click 260 156" "38.0 close")

# The headless runner's model: the same timeline, and the exit alone, on
# a timeline whose every step comes while the game waits for it, so that
# the close comes at its time (a step that comes while the game draws is
# taken when the drawing is done, and the later steps follow it).
model() {  # folder steps...
  local folder=$1
  shift
  mkdir -p "$folder"
  cp "$build/KWB.PIC" "$folder/"
  settings >"$folder/KWB.DAT"
  {
    timeline_script "$@"
    echo "wait 0.8"  # the goodbye line's first tick has come, the end not yet
    echo "sound speaker.txt"
    echo "wait 5"
  } >"$folder/script.txt"
  (cd "$folder" && "$build/tiefgrab-headless" script.txt >/dev/null 2>&1) || true
}
model "$work/headless" "${steps[@]}"
model "$work/headless-exit" "11.0 key Return" "14.0 click 160 100" "18.0 close"

# The window plays the same timeline with every core busy.
play_in_window() {
  rm -rf "$work/window"
  mkdir -p "$work/window"
  cp "$build/KWB.PIC" "$work/window/"
  settings >"$work/window/KWB.DAT"
  stress-ng --cpu "$(nproc)" --timeout 60 --quiet &
  hog=$!
  (cd "$work/window" && SDL_AUDIODRIVER=dummy TIEFGRAB_STATS="$work/window/stats.txt" \
    exec "$build/tiefgrab" >out.txt 2>err.txt) &
  local pid=$! start w
  start=$(date +%s.%N)
  w=$(find_window "$pid" "$work/window") || return 1
  play_timeline_in_window "$w" "$start" "$work/window" "${steps[@]}"
  wait "$pid"
  kill "$hog" 2>/dev/null || true
  wait "$hog" 2>/dev/null || true
  hog=
  python3 "$here/effect_lengths.py" "$work/headless/speaker.txt" "$work/headless-exit/speaker.txt" 18.0 \
    "$work/window/stats.txt"
}

# An effect's last step ends with a wake that nothing after it makes up:
# on a machine this busy it may come more than a frame late now and then.
# One more try before the test fails.
trap 'code=$?; kill "${hog:-}" 2>/dev/null || true; end_window_test $code' EXIT
if ! play_in_window; then
  echo "-- once more"
  play_in_window
fi
