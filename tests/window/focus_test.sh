#!/usr/bin/env bash
# A button held down in the window while a second window takes the focus,
# let go over that window: back in the game's window, the next click counts
# (it opens the options dialog) and no button stays down. The screen is
# compared with the headless runner's picture of the same clicks.
#   focus_test.sh BUILD_DIR
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/xvfb.sh"
begin_window_test "$1"

# The same clicks headless, the button let go where nothing reacts to it.
mkdir -p "$work/headless"
cp "$build/KWB.PIC" "$work/headless/"
cat >"$work/headless/script.txt" <<'EOF'
wait 11
key enter
wait 3
click 160 100
wait 2
move 300 30
press left
wait 2
release left
wait 0.5
click 260 170
wait 1.5
png options.png
wait 1
EOF
(cd "$work/headless" && "$build/tiefgrab-headless" script.txt >/dev/null 2>&1) || true

start_game_in "$work/window"
to_main_screen "$w"
# Held on the panel's empty part above the hourglass, which does nothing.
xdotool mousemove --window "$w" "$(game_x 300)" "$(game_y 30)" sleep 0.2 mousedown 1
xmessage -title "tiefgrab focus test" -geometry 200x80+1060+900 "another window" &
other_pid=$!
other=""
for _ in $(seq 50); do
  other=$(xdotool search --name '^tiefgrab focus test$' 2>/dev/null | head -n 1 || true)
  [ -n "$other" ] && break
  sleep 0.1
done
[ -n "$other" ] || { echo "the second window did not appear"; exit 1; }
xdotool windowfocus --sync "$other"
xdotool mousemove 1150 940 sleep 0.3 mouseup 1
sleep 0.3
xdotool windowfocus --sync "$w"
sleep 0.3
click_at "$w" 260 170
sleep 1.5
shoot "$w" "$work/window/options.png"
kill "$other_pid" 2>/dev/null || true
"$build/tests/send_close" "$w"
wait "$pid" || { echo "the game did not end with 0"; exit 1; }

echo -n "options after the focus came back: "
python3 "$here/compare.py" "$work/window/options.png" "$work/headless/options.png" --diff "$work/options-diff.png"
echo "focus test passed"
