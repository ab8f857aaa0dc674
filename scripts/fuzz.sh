#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a short run.
#   scripts/fuzz.sh [SECONDS]       default 20 seconds a target
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds="${1:-20}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISTOREL_FUZZ=ON -DVISTOREL_SANITIZE=address,undefined -DVISTOREL_BENCH=OFF
cmake --build build-fuzz --parallel
shopt -s nullglob
for target in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" $seeds
done
