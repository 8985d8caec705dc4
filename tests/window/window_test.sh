#!/usr/bin/env bash
# The windowed game under Xvfb, driven with xdotool like a person: a key
# after the notice, a click through the intro, a mark, a layer change, the
# options, the help, Escape and Return. Screenshots at fixed moments are
# compared with the headless runner's pictures of the same script; the
# program exits 0 with KWB.DAT and KWB.Hai as expected. A second run is
# closed in the middle of a game and finds both files written.
#   window_test.sh BUILD_DIR
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/xvfb.sh"
begin_window_test "$1"

# The script: at each moment (seconds from the start) one action.
steps=(
  "11.0 key Return"
  "13.2 shot intro"
  "14.0 click 160 100"
  "17.0 shot main"
  "17.5 rclick 17 14"
  "18.5 key 2"
  "19.5 shot layer2"
  "20.0 click 260 170"
  "21.5 shot options"
  "22.0 click 170 18"
  "23.0 click 260 184"
  "24.5 shot help"
  "25.0 click 100 100"
  "26.0 shot help2"
  "26.5 click 100 100"
  "27.5 key Escape"
  "28.5 shot quit"
  "29.0 key Return"
)

# The same as a headless script.
mkdir -p "$work/headless"
cp "$build/KWB.PIC" "$work/headless/"
{
  t=0
  for s in "${steps[@]}"; do
    read -r at what a b <<<"$s"
    printf 'wait %s\n' "$(python3 -c "print(round($at - $t, 3))")"
    t=$at
    case $what in
      key) k=$a; [ "$k" = Return ] && k=enter; [ "$k" = Escape ] && k=esc; echo "key $k" ;;
      click) echo "move $a $b"; echo "press left"; echo "release left" ;;
      rclick) echo "move $a $b"; echo "press right"; echo "release right" ;;
      shot) echo "png $a.png" ;;
    esac
  done
  echo "wait 5"
} >"$work/headless/script.txt"
(cd "$work/headless" && "$build/tiefgrab-headless" script.txt >/dev/null)

# The window, driven at the same moments.
mkdir -p "$work/window"
cp "$build/KWB.PIC" "$work/window/"
(cd "$work/window" && SDL_AUDIODRIVER=dummy exec "$build/tiefgrab" >out.txt 2>err.txt) &
pid=$!
start=$(date +%s.%N)
w=$(find_window "$pid" "$work/window")
for s in "${steps[@]}"; do
  read -r at what a b <<<"$s"
  now=$(date +%s.%N)
  delay=$(python3 -c "print(max(0, $start + $at - $now))")
  sleep "$delay"
  case $what in
    key) xdotool key --window "$w" "$a" ;;
    click) click_at "$w" "$a" "$b" 1 ;;
    rclick) click_at "$w" "$a" "$b" 3 ;;
    shot) shoot "$w" "$work/window/$a.png" ;;
  esac
done
wait "$pid"
code=$?
[ "$code" -eq 0 ] || { echo "the program ended with $code"; exit 1; }

failed=0
# The intro's picture appears by its palette alone: compared whole.
echo -n "intro: "
python3 "$here/compare.py" "$work/window/intro.png" "$work/headless/intro.png" --all \
  --diff "$work/intro-diff.png" || failed=1
for shot in main layer2 options help help2 quit; do
  echo -n "$shot: "
  python3 "$here/compare.py" "$work/window/$shot.png" "$work/headless/$shot.png" \
    --diff "$work/$shot-diff.png" || failed=1
done
printf '10\r\n10\r\n10\r\n1\r\n2.\r\n1.\r\n' | cmp - "$work/window/KWB.DAT" || { echo "KWB.DAT differs"; failed=1; }
cmp "$work/headless/KWB.Hai" "$work/window/KWB.Hai" || { echo "KWB.Hai differs"; failed=1; }
[ $failed -eq 0 ] || exit 1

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
echo "window test passed"
