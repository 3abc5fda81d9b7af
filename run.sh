#!/usr/bin/env bash
# Installs what is missing, builds in build/ and starts Plovex with the given names.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j"$(nproc)" >/dev/null
if [[ -x "$here/build/plovex" ]]; then
  exec "$here/build/plovex" "$@"
fi
# Until the player is built: decode each file to a WAV file beside it.
if (($# == 0)); then
  echo "usage: ./run.sh FILE..." >&2
  exit 2
fi
status=0
for f in "$@"; do
  out="${f%.*}.wav"
  if "$here/build/tools/plovex-decode" "$f" "$out"; then
    echo "Decoded $f to $out"
  else
    status=1
  fi
done
exit $status
