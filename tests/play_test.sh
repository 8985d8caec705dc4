#!/usr/bin/env bash
# ./play builds quietly: its output is the game's alone (here --help), and
# only a failed build shows the build's last lines and where the rest is.
# The build tools are stand-ins that talk as much as a real build does.
#   play_test.sh SOURCE_DIR
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$1/play" "$work/tree/"
printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/install-deps"
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
for i in $(seq 40); do echo "[ $i%] Building CXX object something$i.o"; done
[ -n "${BUILD_FAILS:-}" ] && { echo "something.cpp:1: error: the planted failure"; exit 2; }
[ "$1" = -S ] && mkdir -p build
if [ "$1" = --build ]; then
  printf '#!/bin/sh\necho "Usage: tiefgrab [--fullscreen]"\n' >build/tiefgrab
  chmod 755 build/tiefgrab
fi
exit 0
STUB
chmod 755 "$work/bin/cmake" "$work/tree/scripts/install-deps"
export PATH="$work/bin:$PATH"
cd "$work/tree"

./play --help >out.txt 2>err.txt || { echo "./play --help failed:"; cat err.txt; exit 1; }
[ "$(cat out.txt)" = "Usage: tiefgrab [--fullscreen]" ] || { echo "not the game's help alone:"; cat out.txt; exit 1; }
if grep -q Building err.txt; then echo "the build talked:"; cat err.txt; exit 1; fi
./play --help >out.txt 2>err.txt
[ ! -s err.txt ] || { echo "a second start says more than the help:"; cat err.txt; exit 1; }

rm build/tiefgrab
code=0
BUILD_FAILS=1 ./play --help >out.txt 2>err.txt || code=$?
[ "$code" -ne 0 ] || { echo "a failed build ended with 0"; exit 1; }
grep -q "the planted failure" err.txt && grep -q "play: the build failed" err.txt || {
  echo "a failed build does not show why:"; cat err.txt; exit 1; }
echo "play builds quietly"
