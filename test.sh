#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs every test with ctest; then builds the
# engine, shell, command and window tests with ThreadSanitizer in build-tsan/ and runs them, so a
# race between the UI thread and the decode, output or timer threads fails the suite. That build's
# decoder has only the plain x86-64 bodies; its samples are compared with the main build's.
# PLOVEX_SKIP_TSAN=1 leaves the second part out.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600

[ "${PLOVEX_SKIP_TSAN:-0}" = 1 ] && exit 0
TSAN_TESTS=(engine/test_engine shell/test_shell commands/test_commands
            while_playing/test_while_playing ui/ui_test)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVEX_SANITIZE=thread \
  -DPLOVEX_BENCH=OFF >/dev/null
# The tests and the programs they start.
cmake --build build-tsan -j"$(nproc)" --target plovex plovex-decode plovex-remote \
  $(for t in "${TSAN_TESTS[@]}"; do basename "$t"; done)
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
failed=0
for t in "${TSAN_TESTS[@]}"; do
  echo "ThreadSanitizer: $t"
  if ! timeout 1200 "build-tsan/tests/$t" --gtest_brief=1; then
    echo "ThreadSanitizer: $t FAILED"
    failed=1
  fi
done
scripts/compare_decoder_forms.sh build-tsan/tools/plovex-decode build/tools/plovex-decode || failed=1
exit "$failed"
