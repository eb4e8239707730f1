#!/usr/bin/env bash
# Start-up of the commands against a static hello-world: the best and median
# of 400 runs of `--version` each, started by posix_spawn, and the ratio of
# the medians.
#   bench/startup.sh [build folder]      (default: build-bench/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/spawn_timer" "$root/bench/startup/spawn_timer.c"
cc -O2 -static -o "$work/hello" "$root/bench/startup/hello.c"
runs=400
read -r hbest hmed < <("$work/spawn_timer" "$runs" "$work/hello")
echo "static hello-world|$hmed us|best $hbest us"
for cmd in tools/parallaxor-stereogram/parallaxor-stereogram tools/rlekit/rlekit; do
  bin=$build/$cmd
  [ -x "$bin" ] || { echo "startup.sh: build $cmd in $build first" >&2; exit 1; }
  read -r best med < <("$work/spawn_timer" "$runs" "$bin" --version)
  libs=$(ldd "$bin" | grep -c '=>' || true)
  echo "$(basename "$bin") --version|$med us|best $best us, $(awk -v a="$med" -v b="$hmed" 'BEGIN { printf "%.2f", a / b }') x the hello-world's median, $libs shared libraries"
done
