#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a short run.
#   scripts/fuzz.sh [SECONDS]       default 20 seconds a target
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds="${1:-20}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISTOREL_FUZZ=ON -DVISTOREL_SANITIZE=address,undefined -DVISTOREL_BENCH=OFF
# Only the fuzz targets (one per fuzz/*_fuzz.cpp): the rest of the tree is built and
# tested by scripts/test.sh, and clang does not link its sanitizer runtimes into
# libvistorel.so.
shopt -s nullglob
names=()
for source in fuzz/*_fuzz.cpp; do
  names+=("$(basename "$source" .cpp)")
done
cmake --build build-fuzz --parallel --target "${names[@]}"
# The large-picture target's budget in this sanitized build, where the kit's pixel
# loops run up to about 14 times slower than in a normal build (whose goal is 2 s a
# file, the target's default). The slowest units seen take about 3 s here; work that
# a file's bytes do not bound takes far longer.
export VISTOREL_FUZZ_UNIT_MS="${VISTOREL_FUZZ_UNIT_MS:-10000}"
# The log line of every refused input would fill the run's output (millions of lines).
export VISTOREL_DEBUG_OUTPUT=0
mkdir -p build-fuzz/artifacts
for name in "${names[@]}"; do
  target="build-fuzz/fuzz/$name"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="build-fuzz/artifacts/$name-" "$corpus" $seeds
done
