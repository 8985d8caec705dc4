#!/usr/bin/env bash
# The web page in headless Chromium (web_test.mjs) against the headless
# runner: the timeline's shots equal the runner's pictures (the sand
# excluded, as in the window test), the speaker gets the runner's tones,
# the files the page kept equal the
# runner's, and a tab closed in the options dialog kept both files with
# the change made there.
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
[ -d "$here/node_modules/playwright-core" ] || npm ci --prefix "$here" --no-audit --no-fund >/dev/null

source "$here/../window/timeline.sh"
mkdir -p "$work/headless"
cp "$build/KWB.PIC" "$work/headless/"
run_timeline_headless "$build" "$work/headless"
printf '%s\n' "${steps[@]}" >"$work/steps.txt"

node "$here/web_test.mjs" "$site" "$work" "$work/steps.txt"

failed=0
compare="$here/../window/compare.py"
echo -n "intro: "
python3 "$compare" "$work/web/intro.png" "$work/headless/intro.png" --all --diff "$work/intro-diff.png" || failed=1
for shot in main layer2 options help help2 quit; do
  echo -n "$shot: "
  python3 "$compare" "$work/web/$shot.png" "$work/headless/$shot.png" --diff "$work/$shot-diff.png" || failed=1
done
# The same notes and sweeps up to the end of the runner's log (taken
# before the goodbye), tone for tone; a note and a sweep that meet may come
# in either order, as the moments differ by milliseconds.
n=$(wc -l <"$work/headless/speaker.txt")
cmp <(cut -d' ' -f2 "$work/headless/speaker.txt" | sort -n) <(head -n "$n" "$work/web/tones.txt" | sort -n) ||
  { echo "the speaker's tones differ from the runner's"; failed=1; }
[ "$(cat "$work/web/exit.txt")" = 0 ] || { echo "the game ended with $(cat "$work/web/exit.txt")"; failed=1; }
timeline_settings | cmp - "$work/web/KWB.DAT" || { echo "KWB.DAT differs"; failed=1; }
cmp "$work/headless/KWB.Hai" "$work/web/KWB.Hai" || { echo "KWB.Hai differs"; failed=1; }
printf '10\r\n10\r\n10\r\n2\r\n2.\r\n1.\r\n' | cmp - "$work/close/KWB.DAT" || { echo "KWB.DAT after the tab's close differs"; failed=1; }
cmp "$work/headless/KWB.Hai" "$work/close/KWB.Hai" || { echo "KWB.Hai after the tab's close differs"; failed=1; }
[ $failed -eq 0 ] || exit 1
echo "web test passed"
