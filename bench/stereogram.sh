#!/usr/bin/env bash
# Whole-process figures of `rlekit stereogram`, as table rows "name|time|figures":
# an A4 page at 300 DPI from the smooth wave sample on 1 thread and on all
# cores (best and median of 15 runs each, the scaling in between), the same
# as a print-ready PDF and PostScript page (the picture filling A4 inside the
# margin, with caption and marks), and the peak memory of an A0 poster at
# 600 DPI (19866 x 28087 dots).
#   bench/stereogram.sh [build folder]      (default: build-bench/, built by run-table.sh)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
rlekit=$build/tools/rlekit/rlekit
[ -x "$rlekit" ] || { echo "stereogram.sh: build rlekit in $build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$rlekit" decode "$root/samples/WAVES.RLE" -o "$work/waves.png" >/dev/null
cores=$(nproc)

# Best and median wall time in ms of 15 runs of the command.
timed() {
  local times=()
  for _ in $(seq 15); do
    local s e
    s=$(date +%s%N)
    "$@" >/dev/null
    e=$(date +%s%N)
    times+=($(((e - s) / 100000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f %.1f\n", t[1] / 10, t[int((NR + 1) / 2)] / 10 }'
}

a4() { "$rlekit" stereogram "$work/waves.png" -o "$work/a4.png" --paper a4 --seed 1 --quiet --threads "$1"; }
read -r best1 median1 < <(timed a4 1)
echo "rlekit stereogram, A4 300 DPI, 1 thread (whole process, best of 15)|$best1 ms|median $median1 ms, $(stat -c %s "$work/a4.png") bytes of PNG"
scaling=""
for t in 2 4 8 "$cores"; do
  [ "$t" -le "$cores" ] || continue
  read -r best median < <(timed a4 "$t")
  scaling+="$t: $best ms ($(awk -v a="$best1" -v b="$best" 'BEGIN { printf "%.1fx", a / b }')), "
done
echo "rlekit stereogram, A4 300 DPI, threads 2 .. $cores (whole process, best of 15)|$best ms|median $median ms; ${scaling%, }"

page() {
  "$rlekit" stereogram "$work/waves.png" -o "$work/a4.$1" --paper a4 --title "Waves" --guides --seed 1 --quiet \
    --threads "$2"
}
for kind in pdf ps; do
  for t in 1 "$cores"; do
    read -r best median < <(timed page "$kind" "$t")
    echo "rlekit stereogram, A4 300 DPI .$kind page, $t thread(s) (whole process, best of 15)|$best ms|median $median ms, $(stat -c %s "$work/a4.$kind") bytes"
  done
done

/usr/bin/time -v "$rlekit" stereogram "$work/waves.png" -o "$work/a0.png" --size 19866x28087 --dpi 600 --seed 1 \
  --quiet 2>"$work/time.txt"
rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
echo "rlekit stereogram, A0 600 DPI poster, all threads (whole process)|$wall|peak RSS $((rss / 1024)) MB, $(stat -c %s "$work/a0.png") bytes of PNG"
