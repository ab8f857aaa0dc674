#!/usr/bin/env bash
# Sets up a fresh machine and builds the album service (libvistorel.so).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel --target vistorel
echo "Built $(pwd)/build/service/libvistorel.so."
echo "The shell program that loads it and runs album scripts does not exist yet, so album scripts cannot run yet."
