#!/usr/bin/env bash
# The main job: sets up a fresh machine, builds the album service and the shell, and
# runs the album script over a folder of photos and videos.
#   scripts/run.sh PHOTO_FOLDER [OUT_DIR]
# OUT_DIR (default ./album-out) receives a texture and a whole picture of every item
# as PNG files, contact-sheet.png and debug.log. The album's files (media list, image
# cache, registry) live below the root that VISTOREL_ROOT names, by default
# ~/.local/share/vistorel, so a second run over the same folder is served from the
# image cache.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 PHOTO_FOLDER [OUT_DIR]" >&2
  exit 2
fi
folder=$1
out=${2:-album-out}
if [ ! -d "$folder" ]; then
  echo "$0: $folder is not a folder" >&2
  exit 2
fi
folder=$(cd "$folder" && pwd)
mkdir -p "$out/textures" "$out/full"
out=$(cd "$out" && pwd)

cd "$(dirname "$0")/.."
scripts/install-deps.sh >/dev/null
# Says that it builds only when there is something to build: before configuring a
# build folder that is not there yet, or at ninja's first line of real work.
building() { echo "Building the album service and the shell (the first time takes a few minutes)..." >&2; }
said=false
if ! grep -qsx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' build/CMakeCache.txt; then
  building
  said=true
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --parallel --target parvelshell vistorel | while IFS= read -r line; do
  case $line in
    *"Re-checking globbed directories"* | *"no work to do"* | "ninja: Entering directory"*) ;;
    *) if ! $said; then building; said=true; fi ;;
  esac
done

export VISTOREL_DEBUG_OUTPUT="${VISTOREL_DEBUG_OUTPUT:-0}"
exec build/shell/program/parvelshell scripts/album/album.lua "$folder" "$out"
