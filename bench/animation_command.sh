#!/usr/bin/env bash
# Animations through the whole command: 1920 x 1080 black-and-white frames
# from a numbered sequence of depth pictures (a sphere moving across), at
# 96 DPI, written as numbered PNGs, an animated GIF, APNG and WebP, and a WebM
# and MP4 video. Frames a second for every output on all cores and, for the
# numbered PNGs and the GIF, on 1, 2, 4 and 8 threads; and the peak resident
# memory of the GIF for FRAMES and three times as many frames, which should
# not grow with the length. A Markdown table on standard output.
#   bench/animation_command.sh [build folder]      (default: build-bench/)
# FRAMES the frames of a run (default 96); RUNS the runs of each (default 3:
# the best rate and the highest peak are shown); BENCH_TMP where the frames go
# (about 2 MB a frame, and as much again for the numbered output).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
command=$build/tools/parallaxor-stereogram/parallaxor-stereogram
[ -x "$command" ] || { echo "animation_command.sh: build parallaxor-stereogram in $build first" >&2; exit 1; }
frames=${FRAMES:-96}
runs=${RUNS:-3}
cores=$(nproc)
work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/animation-command.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The runs are started from a small spawner: a child started from a large
# interpreter would count the interpreter in its peak memory.
cc -O2 -o "$work/run_measured" "$root/bench/startup/run_measured.c"

# The depth sequence as binary PGMs: a sphere of radius 0.35 H moving from a
# quarter to three quarters of the width.
python3 - "$work" $((frames * 3)) <<'PY'
import math, os, sys
work, count = sys.argv[1], int(sys.argv[2])
W, H = 1920, 1080
r = int(H * 0.35)
disk = []
for dy in range(-r, r):
    row = bytearray()
    for dx in range(-r, r):
        q = 1 - (dx / r) ** 2 - (dy / r) ** 2
        row.append(round(255 * math.sqrt(q)) if q > 0 else 0)
    disk.append(bytes(row))
os.makedirs(os.path.join(work, "depth"))
for i in range(count):
    cx = int(W * (0.25 + 0.5 * i / count))
    top = H // 2 - r
    blank = bytes(W)
    with open(os.path.join(work, "depth", f"d{i:04d}.pgm"), "wb") as f:
        f.write(f"P5\n{W} {H}\n255\n".encode())
        for y in range(H):
            if top <= y < top + 2 * r:
                f.write(bytes(cx - r) + disk[y - top] + bytes(W - cx - r))
            else:
                f.write(blank)
PY

# One run: "seconds peak-kB", by the kernel's account of the child (wait4).
measure() {
  local cmd=$1
  shift
  # A path for the spawner, which does not search PATH.
  [[ $cmd == */* ]] || cmd=$(command -v "$cmd")
  "$work/run_measured" /dev/null "$cmd" "$@" || { echo "animation_command.sh: the command failed: $cmd $*" >&2; exit 1; }
}

# row OUTPUT THREADS COUNT: the best frames a second and the highest peak of
# RUNS runs over the first COUNT depth frames.
row() {
  local output=$1 threads=$2 count=$3 best=0 peak=0
  local last
  last=$(printf 'd%04d.pgm' $((count - 1)))
  # A list of the frames, so that a run can take fewer than the folder holds.
  local inputs=()
  for ((i = 0; i < count; i++)); do inputs+=("$work/depth/$(printf 'd%04d.pgm' "$i")"); done
  [ -f "$work/depth/$last" ] || { echo "animation_command.sh: $last missing" >&2; exit 1; }
  for ((run = 0; run < runs; run++)); do
    rm -rf "$work/out" && mkdir "$work/out"
    read -r seconds kb < <(measure "$command" "${inputs[@]}" -o "$work/out/$output" --dpi 96 --seed 1 \
      --threads "$threads" --quiet)
    best=$(awk -v b="$best" -v s="$seconds" -v n="$count" 'BEGIN { r = n / s; print (r > b ? r : b) }')
    peak=$(( kb > peak ? kb : peak ))
  done
  printf '| %s | %s | %d | %.0f | %d |\n' "$output" "$threads" "$count" "$best" $((peak / 1024))
}

echo "| Output | Threads | Frames | Frames a second (best of $runs) | Peak resident MB |"
echo "|---|---|---|---|---|"
for output in 'f%04d.png' a.gif; do
  for threads in 1 2 4 8 "$cores"; do row "$output" "$threads" "$frames"; done
done
for output in a.png a.webp a.webm a.mp4; do row "$output" "$cores" "$frames"; done
row a.gif "$cores" $((frames * 3))
