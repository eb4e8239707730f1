#!/usr/bin/env bash
# Start-up of the commands against a static hello-world: `--version` of each,
# started by posix_spawn (bench/startup/spawn_timer.c). The machine's noise
# moves both, so they are measured in turns: 10 rounds of 50 runs of the
# hello-world and 50 of the command; the ratio of their medians per round,
# and the median of those ratios.
#   bench/startup.sh [build folder]      (default: build-bench/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/spawn_timer" "$root/bench/startup/spawn_timer.c"
cc -O2 -static -o "$work/hello" "$root/bench/startup/hello.c"
for cmd in tools/parallaxor-stereogram/parallaxor-stereogram tools/rlekit/rlekit; do
  bin=$build/$cmd
  [ -x "$bin" ] || { echo "startup.sh: build $cmd in $build first" >&2; exit 1; }
  ratios=() hellos=() runs=()
  for _ in $(seq 10); do
    read -r _ h < <("$work/spawn_timer" 50 "$work/hello")
    read -r _ c < <("$work/spawn_timer" 50 "$bin" --version)
    hellos+=("$h") runs+=("$c")
    ratios+=("$(awk -v a="$c" -v b="$h" 'BEGIN { printf "%.3f", a / b }')")
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  libs=$(ldd "$bin" | grep -c '=>' || true)
  echo "$(basename "$bin") --version / static hello-world|$(median "${ratios[@]}") x|median $(median "${runs[@]}") us against $(median "${hellos[@]}") us, ratios per round $(median "${ratios[@]}") (min $(printf '%s\n' "${ratios[@]}" | sort -g | head -1), max $(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)), $libs shared libraries"
done
