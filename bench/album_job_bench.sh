#!/usr/bin/env bash
# album_job_bench.sh FOLDER: the main job's times over a folder of photos, cold (a new
# root, an empty image cache) and warm (the same root again), against the kit alone on
# the same window of textures. Run from a RelWithDebInfo build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(cd "$1" && pwd)
root=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$root" "$out"' EXIT
mkdir -p "$out/textures" "$out/full"
for run in cold warm; do
  echo "$run:"
  VISTOREL_ROOT=$root VISTOREL_DEBUG_OUTPUT=0 build/shell/program/parvelshell scripts/album/album.lua "$folder" "$out" 2>/dev/null |
    grep -E "^(items|first texture|window of|image cache hits)" | sed 's/^/  /'
done
build/bench/album_job_kit "$folder" 13
