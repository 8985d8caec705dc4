# The timeline a player follows in the window test and in the web page's
# test: at each moment (seconds from the start) one action. A key after
# the notice, a click through the intro, a mark, a layer change, the
# options, the help, Escape and Return. Shots are compared with the
# headless runner's pictures of the same timeline.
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

# KWB.DAT after the timeline: the options' "+" raised the mines to 2 %.
timeline_settings() { printf '10\r\n10\r\n10\r\n1\r\n2.\r\n1.\r\n'; }

# The headless runner's script of the given steps: the same actions at
# the same moments (key, click, rclick, shot as NAME.png, close).
timeline_script() {  # step...
  local t=0 s at what a b k
  for s in "$@"; do
    read -r at what a b <<<"$s"
    printf 'wait %s\n' "$(python3 -c "print(round($at - $t, 3))")"
    t=$at
    case $what in
      key) k=$a; [ "$k" = Return ] && k=enter; [ "$k" = Escape ] && k=esc; echo "key $k" ;;
      click) echo "move $a $b"; echo "press left"; echo "release left" ;;
      rclick) echo "move $a $b"; echo "press right"; echo "release right" ;;
      shot) echo "png $a.png" ;;
      close) echo close ;;
    esac
  done
}

# Runs the timeline headless in FOLDER (with KWB.PIC): its pictures as
# NAME.png, the speaker's changes as speaker.txt (milliseconds and Hz a
# line) and the files the game wrote; recorded into RECORDING when named.
run_timeline_headless() {  # build folder [recording]
  {
    timeline_script "${steps[@]}"
    echo "sound speaker.txt"
    echo "wait 5"
  } >"$2/script.txt"
  (cd "$2" && "$1/tiefgrab-headless" script.txt ${3:+--record "$3"} >/dev/null)
}

# Plays RECORDING (a run of the timeline) headless in FOLDER (with
# KWB.PIC): its pictures at the timeline's shots as NAME.png, the speaker's
# changes of the whole run as speaker.txt, and the files it writes.
replay_timeline_headless() {  # build folder recording
  local t=0 s at what a b
  {
    for s in "${steps[@]}"; do
      read -r at what a b <<<"$s"
      [ "$what" = shot ] || continue
      printf 'wait %s\npng %s.png\n' "$(python3 -c "print(round($at - $t, 3))")" "$a"
      t=$at
    done
    echo "wait 1000"
    echo "sound speaker.txt"
  } >"$2/replay-script.txt"
  (cd "$2" && "$1/tiefgrab-headless" --replay "$3" replay-script.txt >/dev/null)
}

# Milliseconds of a time in seconds with up to three decimals (12.5, 1.25).
millis() {  # seconds
  local whole=${1%.*} frac=
  [ "$whole" != "$1" ] && frac=${1#*.}
  frac="${frac}000"
  echo $((10#$whole * 1000 + 10#${frac:0:3}))
}

# Plays the given steps in the game's window under Xvfb (xvfb.sh), each at
# its moment from START (seconds of date +%s.%N); shots into FOLDER.
play_timeline_in_window() {  # window start folder step...
  local w=$1 start folder=$3 s at what a b left
  start=$(millis "${2:0:14}")
  shift 3
  for s in "$@"; do
    read -r at what a b <<<"$s"
    left=$((start + $(millis "$at") - $(date +%s%3N)))
    [ "$left" -gt 0 ] && sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"
    case $what in
      key) xdotool key --window "$w" "$a" ;;
      click) click_at "$w" "$a" "$b" 1 ;;
      rclick) click_at "$w" "$a" "$b" 3 ;;
      shot) shoot "$w" "$folder/$a.png" ;;
      close) "$build/tests/send_close" "$w" ;;
    esac
  done
}
