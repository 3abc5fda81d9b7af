#!/usr/bin/env bash
# Measures how soon the main window is on the screen after the player is started on a saved
# configuration, and how much CPU the player uses while it shows that window, stopped, on a
# virtual X display.
#
#   bench/ui/window_start.sh [RUNS] [IDLE_SECONDS] [ENTRIES]
#
# A first start in a fresh folder writes the configuration (its notice is answered and the player
# is closed through its remote channel, as a user closing it would); each timed start then runs
# on that saved configuration and is closed the same way. A start counts as done when the main
# window (275 x 116, or 550 x 232 in double size) is mapped and viewable, not when any window of
# the player exists (hidden helper windows and dialogs do not count). With ENTRIES, every timed
# start loads a saved playlist of that many names, with "Read Track Info On Load" off. Needs
# Xvfb, xwininfo (x11-utils) and xdotool.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
runs="${1:-10}"
idle="${2:-20}"
entries="${3:-0}"
for tool in Xvfb xwininfo xdotool; do
  command -v "$tool" >/dev/null || {
    echo "needs $tool (packages xvfb, x11-utils, xdotool)" >&2
    exit 2
  }
done
remote="$here/build/tools/plovex-remote"
work="$(mktemp -d)"
# A display no other X server holds.
n=$((100 + RANDOM % 800))
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
display=":$n"
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY="$display"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done
cp "$here/build/plovex" "$work/plovex"
: >"$work/Plovex.portable" # its settings and list beside it, not in the user's own
cd "$work"

# The id of the player's main window once it is mapped and viewable, else nothing.
main_window() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null |
    awk '/\("plovex" "Plovex"\)/ && / (275x116|550x232)\+/ {print $1}'); do
    if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return
    fi
  done
}

# Closes the player as its Exit command does (settings and playlist saved).
close_player() {
  "$remote" --pid "$pid" command exit >/dev/null 2>&1 || true
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

# First start: answer the first-run notice, wait for the main window, close it.
./plovex >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1000); do
  [ -n "$(main_window)" ] && break
  notice=$(xdotool search --onlyvisible --name '^Notice:$' 2>/dev/null | head -1 || true)
  [ -n "$notice" ] && xdotool key --window "$notice" Return 2>/dev/null || true
  sleep 0.01
done
[ -n "$(main_window)" ] || { echo "the main window did not appear" >&2; exit 1; }
sleep 0.5
close_player
[ -s Plovex.cf ] || { echo "the first start wrote no configuration" >&2; exit 1; }
if ((entries > 0)); then
  # Byte 69 of the configuration file is "Read Track Info On Load".
  printf '\000' | dd of=Plovex.cf bs=1 seek=69 conv=notrunc 2>/dev/null
  awk -v n="$entries" 'BEGIN { for (i = 0; i < n; ++i)
    printf "/music/Artist %d/Album %d/%d Some Track Title.mp3\r\n", i % 100, i % 7, i }' >Plovex.pl
fi

for ((i = 1; i <= runs; ++i)); do
  t0=$(date +%s%N)
  ./plovex >/dev/null 2>&1 &
  pid=$!
  until [ -n "$(main_window)" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "start $i ended early" >&2; exit 1; }
  done
  t1=$(date +%s%N)
  echo "start $i: main window mapped $(((t1 - t0) / 1000000)) ms after exec"
  if ((i == runs)); then
    sleep 5 # the start-up's own one-off work settles within a few seconds
    a=$(awk '{print $14 + $15}' /proc/$pid/stat)
    sleep "$idle"
    b=$(awk '{print $14 + $15}' /proc/$pid/stat)
    echo "stopped, main window shown, for $idle s: $((b - a)) clock ticks of CPU" \
      "(1 tick = 1/$(getconf CLK_TCK) s)"
  fi
  close_player
done
