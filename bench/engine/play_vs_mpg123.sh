#!/usr/bin/env bash
# Plays FILE to ALSA's default device (PulseAudio's null sink on a machine without sound
# hardware) with the player's terminal front end and with mpg123, one after the other, and
# prints each process's CPU time and context switches (all its threads, and the sound server's
# while it serves that process) over SECONDS (default 10) of playback, after 3 s of warm-up.
#   bench/engine/play_vs_mpg123.sh FILE [SECONDS] [PLAYER]
# PLAYER defaults to build/plovex. Needs pulseaudio, libasound2-plugins and mpg123; starts
# `pulseaudio -D --exit-idle-time=-1` when no server runs.
set -euo pipefail
file=${1:?usage: $0 FILE [SECONDS] [PLAYER]}
seconds=${2:-10}
player=${3:-build/plovex}
command -v mpg123 >/dev/null || { echo "mpg123 is not installed" >&2; exit 2; }
pulseaudio --check 2>/dev/null || pulseaudio -D --exit-idle-time=-1
sleep 1

# Sum of the time on a CPU (nanoseconds, from the scheduler's own accounting, which unlike the
# 10 ms ticks of utime + stime tells apart figures below 1 %) and of context switches over every
# thread of PID.
usage() {
  local pid=$1 ns=0 switches=0 t f
  for t in /proc/"$pid"/task/*; do
    read -r f _ < "$t/schedstat" 2>/dev/null || continue
    ns=$((ns + f))
    switches=$((switches + $(awk '/ctxt_switches/ {s += $2} END {print s}' "$t/status")))
  done
  echo "$ns $switches"
}

measure() {
  local name=$1
  shift
  "$@" >/dev/null 2>&1 </dev/null &
  local pid=$!
  local server
  server=$(pgrep -x -u "$(id -u)" pulseaudio | head -1 || true)
  sleep 3
  read -r t0 s0 < <(usage "$pid")
  read -r p0 q0 < <(usage "${server:-$$}")
  sleep "$seconds"
  read -r t1 s1 < <(usage "$pid")
  read -r p1 q1 < <(usage "${server:-$$}")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v n="$name" -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v p=$((p1 - p0)) -v q=$((q1 - q0)) \
    -v sec="$seconds" 'BEGIN {
      printf "%-8s %6.3f %% of a core, %6d context switches;  sound server %6.3f %%, %6d\n",
             n, 100 * t / 1e9 / sec, s, 100 * p / 1e9 / sec, q }'
}

# A copy of the player in a folder of its own starts with the default settings (its files sit
# beside it): the default device, buffering on.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$player" "$dir/plovex"
: >"$dir/Plovex.portable" # its settings beside it, not in the user's own
measure plovex "$dir/plovex" --console "$file"
measure mpg123 mpg123 -q -o alsa "$file"
