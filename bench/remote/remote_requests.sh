#!/usr/bin/env bash
# Times N requests in a row to a running player, each from its own plovex-remote process (as a
# script sends them), and prints the player's thread count before and while 300 clients hold
# connections open. Usage: bench/remote/remote_requests.sh [N] (default 1000), after a build;
# BUILD=dir takes the programs from another build folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
n="${1:-1000}"
work="$(mktemp -d)"
trap 'kill "$player" 2>/dev/null || true; rm -rf "$work"' EXIT
build="${BUILD:-$here/build}"
cp "$build/plovex" "$work/"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
remote="$build/tools/plovex-remote"
"$work/plovex" --console </dev/null >/dev/null 2>&1 &
player=$!
for _ in $(seq 50); do "$remote" version >/dev/null 2>&1 && break; sleep 0.1; done
start=$(date +%s%N)
for _ in $(seq "$n"); do "$remote" status >/dev/null; done
end=$(date +%s%N)
echo "$n requests in a row: $(((end - start) / 1000000)) ms"
echo "player threads: $(ls "/proc/$player/task" | wc -l)"
python3 - "$XDG_RUNTIME_DIR/plovex/player-$player.sock" "$player" <<'PY'
import os, socket, sys
import struct, time
one = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
one.connect(sys.argv[1])
request = b"PLVX" + struct.pack("<IQqIIQ", 1024, 0, 104, 0, 0, 0)
start = time.perf_counter()
for _ in range(1000):
    one.sendall(request)
    answer = b""
    while len(answer) < 4:
        answer += one.recv(4 - len(answer))
print("1000 requests on one connection: %.0f ms" % ((time.perf_counter() - start) * 1000))
held = []
for _ in range(300):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(sys.argv[1])
    held.append(s)
print("player threads with 300 clients connected:", len(os.listdir(f"/proc/{sys.argv[2]}/task")))
PY
"$remote" command exit >/dev/null
