#!/usr/bin/env bash
# The peak resident size of the terminal player that loads a list of ENTRIES names (default
# 1,000,000), once of names that are not there and once of names of files that are (a tree of
# 10,000 small files, each named ENTRIES / 10,000 times), and saves it again as it exits.
#
#   bench/playlist/long_list.sh [ENTRIES] [PLAYER]
#
# A copy of PLAYER (default build/plovex) in a fresh folder, with its settings beside it (tag
# reading on load is the default), plays the list to its end ("Nothing could be played" after
# the first names fail) and exits; /usr/bin/time -v gives its maximum resident set size. The
# saved list is compared with the one loaded (the names are absolute, written CR LF as the
# player writes them).
set -euo pipefail
entries="${1:-1000000}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
player="$(realpath "${2:-$here/build/plovex}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree"
for ((d = 0; d < 100; ++d)); do
  mkdir "$work/tree/Artist $d"
  for ((f = 0; f < 100; ++f)); do
    printf '\377\373\220\000' >"$work/tree/Artist $d/$f song.mp3"
  done
done
awk -v n="$entries" 'BEGIN { for (i = 0; i < n; ++i)
  printf "/music/Artist %d/Album %d/%d Some Track Title.mp3\r\n", i % 100, i % 7, i }' \
  >"$work/missing.m3u"
awk -v n="$entries" -v root="$work/tree" 'BEGIN { for (i = 0; i < n; ++i)
  printf "%s/Artist %d/%d song.mp3\r\n", root, int(i / 100) % 100, i % 100 }' >"$work/present.m3u"
for list in missing present; do
  rm -rf "$work/run" && mkdir "$work/run"
  cp "$player" "$work/run/plovex"
  : >"$work/run/Plovex.portable"
  peak=$( (cd "$work/run" && /usr/bin/time -v timeout -s INT 120 ./plovex --console \
    "$work/$list.m3u" </dev/null >/dev/null 2>"$work/time.txt" || true)
    awk '/Maximum resident/ {print $NF}' "$work/time.txt")
  same=$(cmp -s "$work/run/Plovex.pl" "$work/$list.m3u" && echo "saved list identical" ||
    echo "SAVED LIST DIFFERS")
  echo "$list: $entries names, peak resident $((peak / 1024)) MB; $same"
done
