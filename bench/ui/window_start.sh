#!/usr/bin/env bash
# Measures how soon the main window is on the screen after the player starts, and how much CPU
# the player uses while stopped, on a virtual X display.
#
#   bench/ui/window_start.sh [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
runs="${1:-10}"
for tool in Xvfb xwininfo; do
  command -v "$tool" >/dev/null || { echo "needs $tool (packages xvfb, x11-utils)" >&2; exit 2; }
done
work="$(mktemp -d)"
display=":$((70 + RANDOM % 9))"
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY="$display"
sleep 1
cp "$here/build/plovex" "$work/plovex"
cd "$work"
visible() { xwininfo -root -tree 2>/dev/null | grep -q '"Plovex'; }
# The first start writes a fresh configuration; it is not counted.
./plovex >/dev/null 2>&1 & pid=$!
until visible; do sleep 0.01; done
kill $pid; wait $pid 2>/dev/null || true
for ((i = 1; i <= runs; ++i)); do
  t0=$(date +%s%N)
  ./plovex >/dev/null 2>&1 & pid=$!
  until visible; do sleep 0.002; done
  t1=$(date +%s%N)
  echo "start $i: window mapped after $(((t1 - t0) / 1000000)) ms"
  if ((i == runs)); then
    sleep 5  # the start-up's own one-off work settles within a few seconds
    a=$(awk '{print $14 + $15}' /proc/$pid/stat)
    sleep 10
    b=$(awk '{print $14 + $15}' /proc/$pid/stat)
    echo "stopped for 10 s: $((b - a)) clock ticks of CPU (1 tick = 1/$(getconf CLK_TCK) s)"
  fi
  kill $pid; wait $pid 2>/dev/null || true
done
