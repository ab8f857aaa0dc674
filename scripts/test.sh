#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test.
#   scripts/test.sh                 g++ build in build/
#   scripts/test.sh --sanitize      the same suite under AddressSanitizer and UBSan, in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DVISTOREL_SANITIZE=address,undefined -DVISTOREL_BENCH=OFF)
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" --parallel
# intercept_tls_get_addr=0: this toolchain's sanitizer run time guesses the bounds of a
# loaded library's thread-local block from the 16 bytes before it when the block lies 16
# bytes past a page boundary, and its leak checker then crashes scanning garbage bounds.
# The leak checker still reaches those blocks, and what they point to, through each
# thread's block table, which the static thread-local area points to.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
