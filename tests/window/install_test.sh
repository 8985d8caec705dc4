#!/usr/bin/env bash
# Installs the game into a fresh prefix and starts it through its launcher
# as a normal user with a fresh home, under Xvfb: the data folder is made
# with the picture in it and the main screen is reached; a damaged picture
# there (cut short, a folder, a dangling link) is replaced at the next
# start; without HOME the data folder is in the home the user database
# gives. The manual page names the installed picture's folder. The desktop
# entry names the launcher by its full path, the entry and the AppStream
# file validate. Then the Debian package: lintian finds no error and no
# warning, and the package, unpacked into a scratch root (never installed
# into this machine's own package set), plays the same way.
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
  # Started from the home folder with a recording named there.
  (cd "$home" && as_player env HOME="$home" XDG_DATA_HOME= DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy \
     "$launcher" --record played.tgr >"$work/out.txt" 2>&1) &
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
  [ "$(head -c 15 "$home/played.tgr")" = "TIEFGRAB REPLAY" ] || { echo "no recording where it was named"; exit 1; }
  echo "played through $launcher"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/tiefgrab libexec/tiefgrab/tiefgrab share/tiefgrab/KWB.PIC share/applications/tiefgrab.desktop \
         share/metainfo/org.tiefgrab.Tiefgrab.metainfo.xml share/man/man6/tiefgrab.6.gz \
         share/doc/tiefgrab/copyright; do
  [ -e "$work/prefix/$f" ] || { echo "missing $f"; exit 1; }
done
for n in 16 32 48 64 128 256; do
  icon="$work/prefix/share/icons/hicolor/${n}x$n/apps/tiefgrab.png"
  [ "$(identify -format %wx%h "$icon")" = "${n}x$n" ] || { echo "no $n x $n icon"; exit 1; }
done
grep -qx "Exec=$work/prefix/bin/tiefgrab" "$work/prefix/share/applications/tiefgrab.desktop" || {
  echo "the desktop entry does not name the launcher by its full path"; exit 1; }
desktop-file-validate "$work/prefix/share/applications/tiefgrab.desktop"
appstreamcli validate --no-net "$work/prefix/share/metainfo/org.tiefgrab.Tiefgrab.metainfo.xml" >/dev/null
"$work/prefix/bin/tiefgrab" --version | grep -q '^tiefgrab [0-9]' || { echo "no version"; exit 1; }
# The help and the version make no data folder; a home that cannot be
# written is said in the game's words.
HOME="$work/askhome" XDG_DATA_HOME= "$work/prefix/bin/tiefgrab" --help | grep -q '^Usage: tiefgrab' || {
  echo "no help through the launcher"; exit 1; }
[ ! -e "$work/askhome" ] || { echo "the help made a data folder"; exit 1; }
if out=$(HOME=/proc/nowhere XDG_DATA_HOME= "$work/prefix/bin/tiefgrab" 2>&1); then
  echo "a home that cannot be written was not refused"; exit 1
fi
echo "$out" | grep -q '^tiefgrab: the folder .* cannot be made or written' || {
  echo "an unwritable home gave: $out"; exit 1; }
play_through_launcher "$work/prefix/bin/tiefgrab" "$work/home"

# The manual page names where the picture was installed.
zcat "$work/prefix/share/man/man6/tiefgrab.6.gz" | grep -qx ".I $work/prefix/share/tiefgrab" || {
  echo "the manual page does not name $work/prefix/share/tiefgrab"; exit 1; }

start_briefly() {  # env assignments for the launcher: started, then ended by SIGTERM
  as_player env "$@" DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy "$work/prefix/bin/tiefgrab" >/dev/null 2>&1 &
  local pid=$!
  sleep 2
  pkill -TERM -f "$work/prefix/libexec/tiefgrab/tiefgrab" 2>/dev/null || true
  wait "$pid" || true
}

# A picture that is no regular file of 64,000 bytes in the data folder is
# replaced at the next start: cut short, a folder, a dangling link. A
# folder is kept beside it with what it holds.
data="$work/home/.local/share/tiefgrab"
for damage in short folder dangling; do
  rm -rf "$data/KWB.PIC"
  case $damage in
    short) head -c 1000 "$build/KWB.PIC" >"$data/KWB.PIC" ;;
    folder) mkdir -p "$data/KWB.PIC" && echo mine >"$data/KWB.PIC/inside" ;;
    dangling) ln -s "$work/nowhere" "$data/KWB.PIC" ;;
  esac
  [ "$(id -u)" -eq 0 ] && chown -R -h nobody "$data/KWB.PIC" 2>/dev/null || true
  start_briefly HOME="$work/home" XDG_DATA_HOME=
  [ -f "$data/KWB.PIC" ] && [ ! -L "$data/KWB.PIC" ] && [ "$(stat -c %s "$data/KWB.PIC")" -eq 64000 ] || {
    echo "the picture ($damage) was not replaced"; exit 1; }
done
grep -qx mine "$data"/KWB.PIC.folder-*/inside || { echo "the folder where the picture was is lost"; exit 1; }

# Started without HOME: the data folder in the home the user database
# gives (here a stand-in for getent), never at the root.
mkdir -p "$work/fakebin" "$work/pwhome"
printf '#!/bin/sh\necho "player:x:%s:%s::%s:/bin/sh"\n' "$(id -u nobody)" "$(id -g nobody)" "$work/pwhome" \
  >"$work/fakebin/getent"
chmod 755 "$work/fakebin/getent"
[ "$(id -u)" -eq 0 ] && chown nobody "$work/pwhome" 2>/dev/null || true
start_briefly -u HOME XDG_DATA_HOME= PATH="$work/fakebin:$PATH"
[ -f "$work/pwhome/.local/share/tiefgrab/KWB.PIC" ] || { echo "without HOME no data folder in the user's home"; exit 1; }

if [ "${TIEFGRAB_SKIP_DEB:-}" != 1 ]; then
  (cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
  deb=$(ls "$work"/deb/*.deb | head -n 1)
  findings=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)
  [ -z "$findings" ] || { echo "lintian:"; echo "$findings"; exit 1; }
  dpkg-deb -x "$deb" "$work/root"
  chmod 755 "$work/root"
  zcat "$work/root/usr/share/man/man6/tiefgrab.6.gz" | grep -qx ".I /usr/share/tiefgrab" || {
    echo "the package's manual page does not name /usr/share/tiefgrab"; exit 1; }
  grep -qx "Exec=/usr/games/tiefgrab" "$work/root/usr/share/applications/tiefgrab.desktop" || {
    echo "the package's desktop entry does not name /usr/games/tiefgrab"; exit 1; }
  play_through_launcher "$work/root/usr/games/tiefgrab" "$work/home-deb"
fi
echo "install test passed"
