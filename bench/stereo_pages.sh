#!/usr/bin/env bash
# Peak memory and wall time of a stereogram as .png, .pdf and .ps: an A0
# poster at 600 DPI (19866 x 28087 dots) from the sphere sample, for black
# and white dots, 6 colours and 8 grey levels, with the ratios of each page
# to the PNG. A Markdown table on standard output.
#   bench/stereo_pages.sh [build folder]      (default: build-bench/)
# STEREOGRAM is the command (default "rlekit stereogram"; the build's rlekit
# and parallaxor-stereogram come first on the PATH); RUNS the runs of each
# (default 3: the best time and the highest peak are shown); BENCH_TMP where
# the pictures go meanwhile (up to 0.5 GB at a time for the colour poster).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
for tool in rlekit parallaxor-stereogram; do
  if [ -d "$build/tools/$tool" ]; then PATH=$build/tools/$tool:$PATH; fi
done
read -r -a command <<<"${STEREOGRAM:-rlekit stereogram}"
runs=${RUNS:-3}
work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/stereo-pages.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The runs are started from a small spawner: a child started from a large
# interpreter would count the interpreter in its peak memory.
cc -O2 -o "$work/run_measured" "$root/bench/startup/run_measured.c"

# One run: "seconds peak-kB", measured by the kernel's account of the
# child (wait4), which is the command itself.
measure() {
  local cmd=$1
  shift
  # A path for the spawner, which does not search PATH.
  [[ $cmd == */* ]] || cmd=$(command -v "$cmd")
  "$work/run_measured" /dev/null "$cmd" "$@" || { echo "stereo_pages.sh: the command failed: $cmd $*" >&2; exit 1; }
}

echo "| dots | output | wall (best of $runs) | peak RSS | file | wall / png | peak RSS / png |"
echo "|---|---|---|---|---|---|---|"
for dots in bw colours:6 grey:8; do
  declare -A best=() peak=() size=()
  for ((i = 0; i < runs; i++)); do
    for kind in png pdf ps; do
      out=$work/a0.$kind
      read -r wall rss < <(measure "${command[@]}" "$root/samples/SPHERE.RLE" -o "$out" --paper a0 --dpi 600 \
        --seed 1 --dots "$dots" --quiet)
      size[$kind]=$(stat -c %s "$out")
      rm -f "$out"
      if [ -z "${best[$kind]:-}" ] || awk -v a="$wall" -v b="${best[$kind]}" 'BEGIN { exit !(a < b) }'; then
        best[$kind]=$wall
      fi
      [ "$rss" -gt "${peak[$kind]:-0}" ] && peak[$kind]=$rss
    done
  done
  for kind in png pdf ps; do
    awk -v d="$dots" -v k="$kind" -v t="${best[$kind]}" -v m="${peak[$kind]}" -v s="${size[$kind]}" \
      -v t0="${best[png]}" -v m0="${peak[png]}" 'BEGIN {
        ratio = k == "png" ? "| |" : sprintf("| %.2f | %.2f |", t / t0, m / m0)
        printf "| %s | .%s | %.2f s | %.0f MB | %.0f MB %s\n", d, k, t, m / 1024, s / 1048576, ratio }'
  done
  unset best peak size
done
