#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs every test with ctest; then builds the
# engine, shell, command and window tests with ThreadSanitizer in build-tsan/ and runs them, so a
# race between the UI thread and the decode, output or timer threads fails the suite. That build's
# decoder has only the plain x86-64 bodies; its samples are compared with the main build's and with
# those of a build without the AVX-512 bodies (build-avx2/).
# PLOVEX_SKIP_TSAN=1 leaves the second part out.
#
# The tests spend most of their time waiting on clocks and other processes, so while ctest runs,
# the rest of build/ (benchmarks, tools) and the ThreadSanitizer build compile in the background
# at the lowest priority; their output (build/background.log) follows ctest's.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cores=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The tests and the programs and plug-ins they start.
cmake --build build -j"$cores" --target plovex_tests

TSAN_TESTS=(platform/test_platform engine/test_engine commands/test_commands remote/test_remote
            console/test_console app/test_app system/test_system system/test_while_playing ui/ui_test)
background() {
  nice -n 19 cmake --build build -j"$cores"
  # The decoder without its AVX-512 bodies, so that on a machine with AVX-512 the AVX2 bodies are
  # compared too (elsewhere it is the main build's decoder again).
  cmake -S . -B build-avx2 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVEX_UI=OFF \
    -DPLOVEX_BENCH=OFF -DCMAKE_CXX_FLAGS=-DPLOVEX_NO_AVX512_FORMS >/dev/null
  nice -n 19 cmake --build build-avx2 -j"$cores" --target plovex-decode
  [ "${PLOVEX_SKIP_TSAN:-0}" = 1 ] && return 0
  # Line tables are all a report needs.
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVEX_SANITIZE=thread \
    -DPLOVEX_BENCH=OFF -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
  # The tests and the programs they start.
  nice -n 19 cmake --build build-tsan -j"$cores" --target plovex plovex-decode plovex-remote \
    $(for t in "${TSAN_TESTS[@]}"; do basename "$t"; done)
}
log=build/background.log
# A process group of its own, so that leaving early stops every compiler it started.
set -m
background </dev/null >"$log" 2>&1 &
bg=$!
set +m
trap 'kill -- -"$bg" 2>/dev/null || true' EXIT

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
ctest --test-dir build --output-on-failure -j"$cores" --timeout 600

echo "The rest of build/ and the ThreadSanitizer build ($log):"
tail -n +1 -f --pid="$bg" "$log"
if ! wait "$bg"; then
  echo "The background build FAILED"
  exit 1
fi
trap - EXIT
[ "${PLOVEX_SKIP_TSAN:-0}" = 1 ] && exit 0

# The ThreadSanitizer tests and the comparison of the decoder's forms, as many at a time as there
# are cores; the output of each is shown when all have ended.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
checks=()
for t in "${TSAN_TESTS[@]}"; do checks+=("ThreadSanitizer: $t"); done
checks+=("decoder forms" "decoder forms (AVX2)")
out=build-tsan/results
rm -rf "$out" && mkdir -p "$out"
for i in "${!checks[@]}"; do
  while (($(jobs -rp | wc -l) >= cores)); do wait -n || true; done
  name=${checks[$i]}
  if [ "$name" = "decoder forms" ]; then
    cmd=(scripts/compare_decoder_forms.sh build-tsan/tools/plovex-decode build/tools/plovex-decode)
  elif [ "$name" = "decoder forms (AVX2)" ]; then
    cmd=(scripts/compare_decoder_forms.sh build-tsan/tools/plovex-decode build-avx2/tools/plovex-decode)
  else
    cmd=(timeout 1200 "build-tsan/tests/${name#ThreadSanitizer: }" --gtest_brief=1)
  fi
  { rc=0; "${cmd[@]}" >"$out/$i.log" 2>&1 || rc=$?; echo "$rc" >"$out/$i.status"; } &
done
wait
failed=0
for i in "${!checks[@]}"; do
  echo "${checks[$i]}"
  cat "$out/$i.log"
  if [ "$(cat "$out/$i.status")" != 0 ]; then
    echo "${checks[$i]} FAILED"
    failed=1
  fi
done
exit "$failed"
