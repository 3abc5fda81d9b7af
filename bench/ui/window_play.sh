#!/usr/bin/env bash
# The window player playing a file with the built-in visualization on (its default), against the
# terminal player playing the same file, on a virtual X display and ALSA's default device: the
# CPU time of each process (all its threads, from the scheduler's own accounting), its wake-ups
# (voluntary context switches) and, for the window player, its resident size while it plays.
#
#   bench/ui/window_play.sh FILE [SECONDS] [ROUNDS] [PLAYER]
#
# The two run alternately, ROUNDS times each (default 5), each measured over SECONDS (default 10)
# after 3 s of playback; the medians and the ratio of the medians are printed at the end. A copy
# of PLAYER (default build/plovex) in a fresh folder plays on the default settings (the first-run
# notice is answered once). No sound server is started: with none running, ALSA's default device
# is used as it is. Needs Xvfb, xwininfo (x11-utils) and xdotool.
set -euo pipefail
file="$(realpath "${1:?usage: $0 FILE [SECONDS] [ROUNDS] [PLAYER]}")"
seconds="${2:-10}"
rounds="${3:-5}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
player="$(realpath "${4:-$here/build/plovex}")"
for tool in Xvfb xwininfo xdotool; do
  command -v "$tool" >/dev/null || {
    echo "needs $tool (packages xvfb, x11-utils, xdotool)" >&2
    exit 2
  }
done
work="$(mktemp -d)"
n=$((100 + RANDOM % 800))
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
display=":$n"
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY="$display"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done
cp "$player" "$work/plovex"
: >"$work/Plovex.portable" # its settings and list beside it, not in the user's own
cd "$work"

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

stop_player() {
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
"$here/build/tools/plovex-remote" --pid "$pid" command exit >/dev/null 2>&1 || true
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
stop_player

# CPU nanoseconds and voluntary context switches summed over the threads of PID.
usage() {
  local ns=0 sw=0 t f
  for t in /proc/"$1"/task/*; do
    read -r f _ <"$t/schedstat" 2>/dev/null || continue
    ns=$((ns + f))
    sw=$((sw + $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status" 2>/dev/null || echo 0)))
  done
  echo "$ns $sw"
}

# Runs one player, prints "cpu% wakes/s rss_kB" for the measured span.
measure() {
  "$@" >/dev/null 2>&1 </dev/null &
  pid=$!
  sleep 3
  read -r t0 s0 < <(usage "$pid")
  sleep "$seconds"
  read -r t1 s1 < <(usage "$pid")
  local rss
  rss=$(awk '/^VmRSS/ {print $2}' /proc/"$pid"/status)
  stop_player
  awk -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v sec="$seconds" -v r="$rss" \
    'BEGIN { printf "%.3f %.1f %d\n", 100 * t / 1e9 / sec, s / sec, r }'
}

win=()
con=()
for ((i = 1; i <= rounds; ++i)); do
  w=$(measure ./plovex "$file")
  c=$(measure ./plovex --console "$file")
  win+=("$w")
  con+=("$c")
  read -r wc ww wr <<<"$w"
  read -r cc cw cr <<<"$c"
  echo "round $i: window ${wc}% of a core, $ww wakes/s, $((wr / 1024)) MB resident;" \
    "terminal ${cc}%, $cw wakes/s, $((cr / 1024)) MB"
done
median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
wm=$(printf '%s\n' "${win[@]}" | awk '{print $1}' | median)
cm=$(printf '%s\n' "${con[@]}" | awk '{print $1}' | median)
wk=$(printf '%s\n' "${win[@]}" | awk '{print $2}' | median)
ck=$(printf '%s\n' "${con[@]}" | awk '{print $2}' | median)
rm_=$(printf '%s\n' "${win[@]}" | awk '{print $3}' | median)
awk -v a="$wm" -v b="$cm" -v wa="$wk" -v wb="$ck" -v r="$rm_" 'BEGIN {
  printf "median: window %.3f%%, terminal %.3f%% of a core: %.2f x; wakes/s %.1f and %.1f;" \
         " window resident %.1f MB\n", a, b, a / b, wa, wb, r / 1024 }'
