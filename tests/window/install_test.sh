#!/usr/bin/env bash
# Installs the game into a fresh prefix and starts it through its launcher
# as a normal user with a fresh home, under Xvfb: the data folder is made
# with the picture in it and the main screen is reached. Then the same
# with the Debian package, when run as root.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
source "$here/xvfb.sh"
work=$(mktemp -d)
chmod 755 "$work"
trap 'stop_xvfb; pkill -f "$work" 2>/dev/null || true; rm -rf "$work"' EXIT
start_xvfb

as_player() {  # runs a command as a normal user where we can
  if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

play_through_launcher() {  # launcher home
  local launcher=$1 home=$2
  mkdir -p "$home"
  [ "$(id -u)" -eq 0 ] && chown nobody "$home" 2>/dev/null || true
  as_player env HOME="$home" XDG_DATA_HOME= DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy "$launcher" \
    >"$work/out.txt" 2>&1 &
  local pid=$!
  local w
  w=$(find_window "$pid" "$work")
  to_main_screen "$w"
  shoot "$w" "$work/main.png"
  local data="$home/.local/share/tiefgrab"
  [ -f "$data/KWB.PIC" ] || { echo "no picture in $data"; exit 1; }
  # The " Neu" button's green face and a covered stone's grey face.
  [ "$(pixel "$work/main.png" "$(game_x 300)" "$(game_y 153)")" = "srgb(0,142,0)" ] || {
    echo "not the main screen: $(pixel "$work/main.png" "$(game_x 300)" "$(game_y 153)")"; exit 1; }
  [ "$(pixel "$work/main.png" "$(game_x 12)" "$(game_y 12)")" = "srgb(162,162,162)" ] || { echo "no stones"; exit 1; }
  xdotool key --window "$w" Escape
  sleep 1
  xdotool key --window "$w" Return
  wait "$pid"
  [ -f "$data/KWB.DAT" ] && [ -f "$data/KWB.Hai" ] || { echo "files not written"; exit 1; }
  echo "played through $launcher"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/tiefgrab libexec/tiefgrab/tiefgrab share/tiefgrab/KWB.PIC share/applications/tiefgrab.desktop \
         share/icons/hicolor/96x96/apps/tiefgrab.png; do
  [ -e "$work/prefix/$f" ] || { echo "missing $f"; exit 1; }
done
play_through_launcher "$work/prefix/bin/tiefgrab" "$work/home"

if [ "$(id -u)" -eq 0 ] && [ "${TIEFGRAB_SKIP_DEB:-}" != 1 ]; then
  (cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
  deb=$(ls "$work"/deb/*.deb | head -n 1)
  dpkg -i "$deb" >/dev/null
  trap 'dpkg -r tiefgrab >/dev/null 2>&1 || true; stop_xvfb; rm -rf "$work"' EXIT
  play_through_launcher /usr/bin/tiefgrab "$work/home-deb"
fi
echo "install test passed"
