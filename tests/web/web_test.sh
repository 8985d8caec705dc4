#!/usr/bin/env bash
# The web page in headless Chromium (web_test.mjs) and Firefox ESR
# (firefox_test.mjs) against the headless runner: the timeline's shots
# equal the runner's pictures (the sand excluded, as in the window test),
# the speaker gets the runner's tones, the files the page kept equal the
# runner's, and a tab closed in the options dialog kept both files with
# the change made there. Beside them the page's own tests: what it says
# and which keys it leaves to the browser (page_test.mjs), a game played
# on a touch screen (touch_test.mjs), and what the browser gets from the
# site and its server: compression, the manifest, offline (site_test.mjs),
# and the mine flash's length at devicePixelRatio 1, 2 and 3 and with the
# CPU throttled (flash_test.mjs). Chromium's recording of the timeline,
# played by the runner, gives every shot, the speaker's changes and the
# files of the page's run; the runner's recording plays in the page to the
# runner's pictures.
#   web_test.sh BUILD_DIR SITE_DIR
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
build=$(readlink -f "$1")
site=$(readlink -f "$2")
work=$(mktemp -d)
keep() {
  if [ "$1" -ne 0 ]; then
    rm -rf "$build/test-tmp/web_test-failed"
    mkdir -p "$build/test-tmp"
    cp -r "$work" "$build/test-tmp/web_test-failed" 2>/dev/null || true
    echo "kept for a look: $build/test-tmp/web_test-failed" >&2
  fi
  rm -rf "$work"
}
trap 'keep $?' EXIT
for m in playwright-core puppeteer-core axe-core; do
  [ -d "$here/node_modules/$m" ] || { npm ci --prefix "$here" --no-audit --no-fund >/dev/null; break; }
done

source "$here/../window/timeline.sh"
mkdir -p "$work/headless"
cp "$build/KWB.PIC" "$work/headless/"
run_timeline_headless "$build" "$work/headless" recording.tgr
printf '%s\n' "${steps[@]}" >"$work/steps.txt"

# Side by side, each with its own log, shown in this order afterwards.
failed=0
run() {  # name command...
  local name=$1
  shift
  "$@" >"$work/$name.log" 2>&1 &
  pids+=("$!:$name")
}
pids=()
run chromium node "$here/web_test.mjs" "$site" "$work" "$work/steps.txt"
run firefox node "$here/firefox_test.mjs" "$site" "$work" "$work/steps.txt"
run page node "$here/page_test.mjs" "$site"
run touch node "$here/touch_test.mjs" "$site"
run site node "$here/site_test.mjs" "$site"
run flash node "$here/flash_test.mjs" "$build" "$site"
for p in "${pids[@]}"; do
  wait "${p%%:*}" || failed=1
  cat "$work/${p#*:}.log"
done

compare="$here/../window/compare.py"
for browser in web firefox; do
  echo -n "$browser intro: "
  python3 "$compare" "$work/$browser/intro.png" "$work/headless/intro.png" --all --diff "$work/$browser-intro-diff.png" ||
    failed=1
  for shot in main layer2 options help help2 quit; do
    echo -n "$browser $shot: "
    python3 "$compare" "$work/$browser/$shot.png" "$work/headless/$shot.png" --diff "$work/$browser-$shot-diff.png" ||
      failed=1
  done
  # The same notes and sweeps, tone for tone, from the start up to the
  # runner's last silence (its log is taken before the goodbye): a window
  # that starts and ends in silence, so a note that the page's moments put
  # on the other side of its end never counts. A note and a sweep that
  # meet may come in either order, as the moments differ by milliseconds.
  n=$(awk '$2 == 0 { n = NR } END { print n + 0 }' "$work/headless/speaker.txt")
  if [ "$n" -eq 0 ]; then
    echo "the runner's speaker log holds no silence"; failed=1
  elif ! cmp <(head -n "$n" "$work/headless/speaker.txt" | cut -d' ' -f2 | sort -n) \
             <(head -n "$n" "$work/$browser/tones.txt" | sort -n) ||
       [ "$(sed -n "${n}p" "$work/$browser/tones.txt")" != 0 ]; then
    echo "$browser: the speaker's tones up to the runner's silence at" \
      "$(sed -n "${n}p" "$work/headless/speaker.txt" | cut -d' ' -f1) ms differ from the runner's"
    failed=1
  fi
  [ "$(cat "$work/$browser/exit.txt")" = 0 ] || { echo "$browser: the game ended with $(cat "$work/$browser/exit.txt")"; failed=1; }
  timeline_settings | cmp - "$work/$browser/KWB.DAT" || { echo "$browser: KWB.DAT differs"; failed=1; }
  cmp "$work/headless/KWB.Hai" "$work/$browser/KWB.Hai" || { echo "$browser: KWB.Hai differs"; failed=1; }
done
printf '10\r\n10\r\n10\r\n2\r\n2.\r\n1.\r\n' | cmp - "$work/close/KWB.DAT" || { echo "KWB.DAT after the tab's close differs"; failed=1; }
cmp "$work/headless/KWB.Hai" "$work/close/KWB.Hai" || { echo "KWB.Hai after the tab's close differs"; failed=1; }

# The page's recording, played by the runner.
mkdir -p "$work/replay"
cp "$build/KWB.PIC" "$work/replay/"
replay_timeline_headless "$build" "$work/replay" "$work/web/recording.tgr" || { echo "the replay ended with $?"; failed=1; }
for shot in intro main layer2 options help help2 quit; do
  echo -n "$shot replayed: "
  python3 "$compare" "$work/web/$shot.png" "$work/replay/$shot.png" --all --diff "$work/$shot-replay-diff.png" || failed=1
done
cmp "$work/web/speaker.txt" "$work/replay/speaker.txt" || { echo "the replay's speaker differs from the page's"; failed=1; }
for f in KWB.DAT KWB.Hai; do cmp "$work/web/$f" "$work/replay/$f" || { echo "the replay's $f differs"; failed=1; }; done
# The runner's recording, played in the page.
for shot in intro main layer2 options; do
  echo -n "$shot in the page's replay: "
  python3 "$compare" "$work/page-replay/$shot.png" "$work/headless/$shot.png" --diff "$work/$shot-page-diff.png" || failed=1
done
[ $failed -eq 0 ] || exit 1
echo "web test passed"
