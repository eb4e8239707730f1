#!/usr/bin/env bash
# Whole-process figures of parallaxor-stereogram for words and models, as
# table rows "name|time|figures": an A4 picture at 300 DPI from a model of
# about a million triangles (binary STL) against the same picture made from
# its depth saved as a PNG, with the model's loading time apart; and an A4
# picture from a word against the same from its saved depth. Best of 5 runs.
#   bench/scenes.sh [build folder]      (default: build-bench/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmd=$build/tools/parallaxor-stereogram/parallaxor-stereogram
[ -x "$cmd" ] || { echo "scenes.sh: build parallaxor-stereogram in $build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A bumpy sphere of 1,000,000 triangles (500 x 1000 quads), binary STL.
python3 - "$work/million.stl" <<'PY'
import math, struct, sys
rings, segments = 500, 1000
def p(i, j):
    t, f = math.pi * i / rings, 2 * math.pi * j / segments
    r = 1 + 0.05 * math.sin(7 * t) * math.cos(9 * f)
    return (r * math.sin(t) * math.cos(f), r * math.sin(t) * math.sin(f), r * math.cos(t))
pts = [[p(i, j) for j in range(segments)] for i in range(rings + 1)]
tris = []
for i in range(rings):
    for j in range(segments):
        a, b = pts[i][j], pts[i][(j + 1) % segments]
        c, d = pts[i + 1][j], pts[i + 1][(j + 1) % segments]
        tris.append((a, c, b)); tris.append((b, c, d))
with open(sys.argv[1], "wb") as f:
    f.write(b"bench sphere".ljust(80, b" ")); f.write(struct.pack("<I", len(tris)))
    for t in tris:
        f.write(struct.pack("<12fH", 0, 0, 0, *t[0], *t[1], *t[2], 0))
PY

# Best wall time in ms of 5 runs.
best() {
  local b=999999999
  for _ in 1 2 3 4 5; do
    local s e
    s=$(date +%s%N)
    "$@" >/dev/null
    e=$(date +%s%N)
    b=$(((e - s) / 1000 < b ? (e - s) / 1000 : b))
  done
  awk -v us="$b" 'BEGIN { printf "%.1f", us / 1000 }'
}

"$cmd" "$work/million.stl" --save-depth "$work/model-depth.png" --size 2480x3508 --quiet
"$cmd" --text "HELLO" --save-depth "$work/text-depth.png" --size 2480x3508 --quiet
model=$(best "$cmd" "$work/million.stl" -o "$work/m.png" --size 2480x3508 --seed 1 --quiet)
from_png=$(best "$cmd" "$work/model-depth.png" -o "$work/p.png" --size 2480x3508 --seed 1 --quiet)
# Loading alone: the model drawn into the smallest depth, nothing else.
load=$(best "$cmd" "$work/million.stl" --save-depth "$work/tiny.png" --size 16x16 --quiet)
echo "A4 300 DPI from a 1M-triangle STL (whole process, best of 5)|$model ms|from its depth as PNG $from_png ms, loading $load ms; ratio to 2 x PNG + loading $(awk -v m="$model" -v p="$from_png" -v l="$load" 'BEGIN { printf "%.2f", m / (2 * p + l) }')"
text=$(best "$cmd" --text "HELLO" -o "$work/t.png" --size 2480x3508 --seed 1 --quiet)
text_png=$(best "$cmd" "$work/text-depth.png" -o "$work/tp.png" --size 2480x3508 --seed 1 --quiet)
echo "A4 300 DPI from --text HELLO (whole process, best of 5)|$text ms|from its depth as PNG $text_png ms: $(awk -v a="$text" -v b="$text_png" 'BEGIN { printf "%.2f", a / b }') x"
