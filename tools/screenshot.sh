#!/usr/bin/env bash
# Makes docs/screenshot.png: the real player window at normal size, playing a file, on a virtual
# X display (Xvfb) with PulseAudio's null sink as the sound device.
#
#   tools/screenshot.sh [FILE.mp3]     (default: a conformance stream of the vectors folder)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
out="$here/docs/screenshot.png"

need=()
for p in xvfb pulseaudio libasound2-plugins; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if ((${#need[@]})); then
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -q && $SUDO apt-get install -y -q --no-install-recommends "${need[@]}"
fi
cmake --build "$build" -j"$(nproc)" --target plovex plovex-screen-grab >/dev/null

song="${1:-}"
if [[ -z "$song" ]]; then
  vectors="$(sed -n 's/^PLOVEX_VECTORS:PATH=//p' "$build/CMakeCache.txt")"
  song="$vectors/l3-he_44khz.bit"
fi
work="$(mktemp -d)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$build/plovex" "$work/plovex"  # its settings files go beside it, fresh ones
cp "$song" "$work/Plovex - Demonstration Track.mp3"

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 400x240x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
pactl info >/dev/null 2>&1 || pulseaudio -D --exit-idle-time=-1 >/dev/null 2>&1 || true
sleep 1
# A first start asks its first-run questions; let the terminal front end take that start (it
# prints the notice, plays the two-second built-in jingle and writes the configuration).
cd "$work"
timeout 20 ./plovex --console "Plovex - Built-in Jingle Demo 1.mp3" </dev/null >/dev/null 2>&1 || true
./plovex "$work/Plovex - Demonstration Track.mp3" >/dev/null 2>&1 &
pids+=($!)
sleep 4
mkdir -p "$(dirname "$out")"
"$build/tools/plovex-screen-grab" 50 50 275 116 "$out"
echo "wrote $out"
