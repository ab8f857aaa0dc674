#!/usr/bin/env bash
# album_job_bench.sh FOLDER: the main job against the kit alone, in one run. From the
# pictures of FOLDER that the kit renders (videos left out) it makes a folder of 30 and
# one of 99 items (copies under distinct names), and prints:
#  - the job cold (a new root, an empty image cache) and warm (the same root again)
#    over the 30 items: wall time, window and first texture; the window of 13 against
#    the kit alone and warm against cold; the whole job warm against cold, beside the
#    share of the kit's per-item cost that a warm cache does not serve;
#  - per item: the job's mean (its "[i] ..., N ms" lines) against the kit's texture
#    decode plus whole-picture decode of the same files, with the kit's resize and PNG
#    writing beside it;
#  - the job's peak resident memory over 30 and over 99 items, their ratio, and the
#    job's over the largest file alone, whose decode sets most of the peak.
# Run from a RelWithDebInfo build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mapfile -t stills < <(build/bench/album_job_kit "$folder" 0 | sed -n 's/^  kit item \(.*\): texture .*/\1/p' |
  grep -viE '\.(mp4|3gp|avi|wmv|asf|mov)$')
if [ ${#stills[@]} -eq 0 ]; then
  echo "no picture in $folder that the kit renders" >&2
  exit 1
fi
make_folder() { # COUNT: a folder of COUNT copies of the stills, in their order
  local dir=$work/photos-$1 k
  mkdir -p "$dir"
  for ((k = 0; k < $1; ++k)); do
    cp "$folder/${stills[k % ${#stills[@]}]}" "$dir/$(printf %03d $k)-${stills[k % ${#stills[@]}]}"
  done
  echo "$dir"
}
# run NAME ROOT PHOTOS: one job; its output in $work/NAME.out, "wall_s max_rss_kb" in $work/NAME.time
run() {
  local out=$work/out-$1
  mkdir -p "$out/textures" "$out/full"
  VISTOREL_ROOT=$2 VISTOREL_DEBUG_OUTPUT=0 /usr/bin/time -f "%e %M" -o "$work/$1.time" \
    build/shell/program/parvelshell scripts/album/album.lua "$3" "$out" >"$work/$1.out" 2>/dev/null
}
item_mean() { # the job's mean ms per item
  sed -n 's/^\[[0-9]*\] .*, \([0-9]*\) ms$/\1/p' "$work/$1.out" | awk '{ s += $1; n++ } END { printf "%.1f", n ? s / n : 0 }'
}

photos30=$(make_folder 30)
photos99=$(make_folder 99)
largest=$(cd "$folder" && ls -S "${stills[@]}" | head -1)
mkdir -p "$work/root30" "$work/root99" "$work/root1" "$work/photos-1"
cp "$folder/$largest" "$work/photos-1/"
run cold "$work/root30" "$photos30"
run warm "$work/root30" "$photos30"
run cold99 "$work/root99" "$photos99"
run largest "$work/root1" "$work/photos-1"
kit=$(build/bench/album_job_kit "$photos30" 13 | grep -v '^  kit item')

for r in cold warm; do
  echo "$r (30 items): $(awk '{ printf "%.2f s", $1 }' "$work/$r.time")"
  grep -E "^(items|first texture|window of|image cache hits)" "$work/$r.out" | sed 's/^/  /'
done
read -r cold_s cold_kb <"$work/cold.time"
read -r warm_s _ <"$work/warm.time"
read -r _ cold99_kb <"$work/cold99.time"
read -r _ largest_kb <"$work/largest.time"
window_ms() { sed -n 's/^window of [0-9]* textures after \([0-9]*\) ms$/\1/p' "$work/$1.out"; }
kit_ms() { sed -n "s/.* $1 \([0-9.]*\) ms.*/\1/p" <<<"$kit"; }
echo "$kit"
echo "window of 13 textures: cold $(window_ms cold) ms, $(awk -v j="$(window_ms cold)" -v k="$(kit_ms "textures after")" \
  'BEGIN { printf "%.2f", j / k }') x the kit alone; warm $(window_ms warm) ms, $(awk -v w="$(window_ms warm)" \
  -v c="$(window_ms cold)" 'BEGIN { printf "%.3f", w / c }') of cold"
# What a warm image cache cannot serve: every whole picture is decoded and every PNG
# written again; the kit's share of that in its per-item cost is the whole job's floor.
echo "whole job, warm / cold: $(awk -v w="$warm_s" -v c="$cold_s" 'BEGIN { printf "%.3f", w / c }'); the kit's" \
  "whole picture, resize and PNG writing / all of its per-item cost: $(awk -v t="$(kit_ms texture)" \
  -v f="$(kit_ms "whole picture")" -v r="$(kit_ms resize)" -v p="$(kit_ms "PNG writing")" \
  'BEGIN { printf "%.3f", (f + r + p) / (t + f + r + p) }')"
floor=$(kit_ms "decode floor")
job=$(item_mean cold)
echo "job per item (cold, 30 items): $job ms; job / kit decode floor: $(awk -v j="$job" -v f="$floor" 'BEGIN { printf "%.2f", j / f }')"
echo "peak RSS: 30 items $((cold_kb / 1024)) MB, 99 items $((cold99_kb / 1024)) MB, 99 / 30: $(awk -v a="$cold99_kb" -v b="$cold_kb" 'BEGIN { printf "%.2f", a / b }');" \
  "the largest file alone ($largest) $((largest_kb / 1024)) MB"
