#!/usr/bin/env bash
# The tests under ThreadSanitizer, built with clang in build-tsan/.
#   scripts/tsan.sh [LABEL...]    the test layers to build and run; default: every layer
#   TSAN_BUILD=dir                 another build folder
# Every layer runs, also after one fails; the script fails when any did.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build="${TSAN_BUILD:-build-tsan}"
labels=("$@")
if [ ${#labels[@]} -eq 0 ]; then
  for folder in tests/*/; do
    label="$(basename "$folder")"
    [ -f "$folder/CMakeLists.txt" ] && [ -n "$(ls "$folder"/*_test.cpp 2>/dev/null)" ] && labels+=("$label")
  done
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISTOREL_SANITIZE=thread -DVISTOREL_BENCH=OFF
targets=()
for label in "${labels[@]}"; do
  for source in tests/"$label"/*_test.cpp; do
    targets+=("${label}_$(basename "$source" .cpp)")
  done
done
cmake --build "$build" --parallel 6 --target "${targets[@]}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
failed=()
for label in "${labels[@]}"; do
  ctest --test-dir "$build" -L "$label" --output-on-failure --parallel 6 || failed+=("$label")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "ThreadSanitizer failed in: ${failed[*]}" >&2
  exit 1
fi
