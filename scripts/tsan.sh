#!/usr/bin/env bash
# The threading tests under ThreadSanitizer, built with clang in build-tsan/.
#   scripts/tsan.sh [LABEL...]    the test layers to build and run; default: scheduler
#   TSAN_BUILD=dir                 another build folder
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build="${TSAN_BUILD:-build-tsan}"
labels=("$@")
[ ${#labels[@]} -gt 0 ] || labels=(scheduler)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISTOREL_SANITIZE=thread -DVISTOREL_BENCH=OFF
targets=()
for label in "${labels[@]}"; do
  for source in tests/"$label"/*_test.cpp; do
    targets+=("${label}_$(basename "$source" .cpp)")
  done
done
cmake --build "$build" --parallel --target "${targets[@]}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
for label in "${labels[@]}"; do
  ctest --test-dir "$build" -L "$label" --output-on-failure --parallel "$(nproc)"
done
