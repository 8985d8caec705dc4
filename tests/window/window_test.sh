#!/usr/bin/env bash
# The windowed game under Xvfb, driven with xdotool like a person through
# the timeline of timeline.sh. Screenshots at its moments are compared
# with the headless runner's pictures of the same timeline; the
# program exits 0 with KWB.DAT and KWB.Hai as expected, and its frames
# went through the game's own X11 presenter. The run is recorded: the
# runner plays the recording to every screenshot, the speaker's changes
# and the files of the window's run, and the window plays it at its pace
# until a key. A second run is closed in the middle of a game and finds
# both files written; a third one, on the X server's DirectColor visual,
# is presented by the game too.
#   window_test.sh BUILD_DIR
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/xvfb.sh"
begin_window_test "$1"

source "$here/timeline.sh"
mkdir -p "$work/headless"
cp "$build/KWB.PIC" "$work/headless/"
run_timeline_headless "$build" "$work/headless"

# The window, driven at the same moments.
mkdir -p "$work/window"
cp "$build/KWB.PIC" "$work/window/"
(cd "$work/window" && SDL_AUDIODRIVER=dummy TIEFGRAB_STATS="$work/window/stats.txt" exec "$build/tiefgrab" \
  --record recording.tgr >out.txt 2>err.txt) &
pid=$!
start=$(date +%s.%N)
w=$(find_window "$pid" "$work/window")
play_timeline_in_window "$w" "$start" "$work/window" "${steps[@]}"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || { echo "the program ended with $code"; exit 1; }

failed=0
# On X11 the frames go through the game's own presenter; SDL's window
# surface is the way for other displays only.
grep -qx "presenter x11" "$work/window/stats.txt" || {
  echo "the window was not presented by the game's X11 presenter: $(grep presenter "$work/window/stats.txt")"
  failed=1
}
# The intro's picture appears by its palette alone: compared whole.
echo -n "intro: "
python3 "$here/compare.py" "$work/window/intro.png" "$work/headless/intro.png" --all \
  --diff "$work/intro-diff.png" || failed=1
for shot in main layer2 options help help2 quit; do
  echo -n "$shot: "
  python3 "$here/compare.py" "$work/window/$shot.png" "$work/headless/$shot.png" \
    --diff "$work/$shot-diff.png" || failed=1
done
timeline_settings | cmp - "$work/window/KWB.DAT" || { echo "KWB.DAT differs"; failed=1; }
cmp "$work/headless/KWB.Hai" "$work/window/KWB.Hai" || { echo "KWB.Hai differs"; failed=1; }

# The window's recording, played by the runner: the same screens, the same
# speaker's changes (the window logs them on the recording's clock) and
# the same files.
mkdir -p "$work/replay"
cp "$build/KWB.PIC" "$work/replay/"
replay_timeline_headless "$build" "$work/replay" "$work/window/recording.tgr" ||
  { echo "the replay ended with $?"; failed=1; }
for shot in intro main layer2 options help help2 quit; do
  echo -n "$shot replayed: "
  python3 "$here/compare.py" "$work/window/$shot.png" "$work/replay/$shot.png" --all \
    --diff "$work/$shot-replay-diff.png" || failed=1
done
{ grep '^speaker ' "$work/window/stats.txt" || true; } | tr ' ' '\n' | tail -n +2 | tr ':' ' ' >"$work/window/speaker.txt"
[ -s "$work/window/speaker.txt" ] || { echo "the window logged no speaker changes"; failed=1; }
cmp "$work/window/speaker.txt" "$work/replay/speaker.txt" || { echo "the replay's speaker differs"; failed=1; }
for f in KWB.DAT KWB.Hai; do cmp "$work/window/$f" "$work/replay/$f" || { echo "the replay's $f differs"; failed=1; }; done
echo "the recording: $(stat -c %s "$work/window/recording.tgr") bytes for a timeline of ${steps[-1]%% *} s"
[ $failed -eq 0 ] || exit 1

# The recording in the window, at its pace: the main screen in time, then
# a key ends it (with 0, and no file written). The shot comes midway
# between the main screen's drawing (done by 15 s) and the pointer's move
# to the right click (17.5 s on the timeline, a little earlier on the
# recording's clock): on a busy machine taking the shot starts late and
# takes its time, and it would find the next step on the screen.
mkdir -p "$work/shown"
cp "$build/KWB.PIC" "$work/shown/"
(cd "$work/shown" && SDL_AUDIODRIVER=dummy exec "$build/tiefgrab" --replay "$work/window/recording.tgr" \
   >out.txt 2>err.txt) &
pid=$!
start=$(date +%s.%N)
w=$(find_window "$pid" "$work/shown")
sleep "$(python3 -c "print(max(0, $start + 16.2 - $(date +%s.%N)))")"
shoot "$w" "$work/shown/main.png"
xdotool key --window "$w" space
wait "$pid" || { echo "the replay in the window ended with $?"; exit 1; }
echo -n "main in the window's replay: "
python3 "$here/compare.py" "$work/shown/main.png" "$work/replay/main.png" --diff "$work/shown-diff.png" || exit 1
[ ! -e "$work/shown/KWB.DAT" ] && [ ! -e "$work/shown/KWB.Hai" ] || { echo "the replay wrote files"; exit 1; }

# Closing the window in the middle of a game.
mkdir -p "$work/close"
cp "$build/KWB.PIC" "$work/close/"
(cd "$work/close" && SDL_AUDIODRIVER=dummy exec "$build/tiefgrab" >out.txt 2>err.txt) &
pid=$!
w=$(find_window "$pid" "$work/close")
to_main_screen "$w"
click_at "$w" 100 70 3
sleep 1
"$build/tests/send_close" "$w"
wait "$pid" || { echo "closing did not end with 0"; exit 1; }
[ -f "$work/close/KWB.DAT" ] && [ -f "$work/close/KWB.Hai" ] || { echo "files not written on close"; exit 1; }
grep -q "See ya soon" "$work/close/out.txt" || { echo "no orderly end on close"; exit 1; }

# A window made with a DirectColor visual (a player's SDL_VIDEO_X11_VISUALID
# may name one): the notice in its colours, through the game's presenter.
direct=$(xdpyinfo | awk '/visual id:/ {id = $3} /class:/ && $2 == "DirectColor" && !found {print id; found = 1}')
if [ -n "$direct" ]; then
  mkdir -p "$work/direct"
  (cd "$work/direct" && SDL_AUDIODRIVER=dummy SDL_VIDEO_X11_VISUALID="$direct" \
    TIEFGRAB_STATS="$work/direct/stats.txt" exec "$build/tiefgrab" >out.txt 2>err.txt) &
  pid=$!
  w=$(find_window "$pid" "$work/direct")
  sleep 1.5
  xwininfo -id "$w" | grep -q "Class: DirectColor" || { echo "the window is not DirectColor"; exit 1; }
  shoot "$w" "$work/direct/notice.png"
  "$build/tests/send_close" "$w"
  wait "$pid" || { echo "the DirectColor run did not end with 0"; exit 1; }
  red=$(convert "$work/direct/notice.png" -crop 960x29+0+0 +repage -fill black +opaque "rgb(255,85,85)" \
    -format "%[fx:mean>0?1:0]" info:)
  [ "$red" = 1 ] || { echo "the notice's light red is not in the DirectColor window"; exit 1; }
  grep -qx "presenter x11" "$work/direct/stats.txt" || {
    echo "the DirectColor window was not presented by the game: $(grep presenter "$work/direct/stats.txt")"
    exit 1
  }
fi
echo "window test passed"
