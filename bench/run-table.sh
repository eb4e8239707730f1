#!/usr/bin/env bash
# The benchmark table: every Google Benchmark program of bench/ and the
# whole-process figures of the real binaries, as one Markdown table.
#   bench/run-table.sh [build folder]     (default: build-bench/)
# The folder is configured (Release, -DPARALLAXOR_BENCH=ON) and built when
# needed. Whole-process figures need tmux; without it they are left out.
# Settings: PX_IDLE_SECONDS (default 10), how long the idle menu is watched.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
idle_seconds=${PX_IDLE_SECONDS:-10}
mkdir -p "$build"
build=$(cd "$build" && pwd)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPARALLAXOR_BENCH=ON -DPARALLAXOR_TESTS=OFF \
  >"$build/bench-configure.log" 2>&1 || { cat "$build/bench-configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" >"$build/bench-build.log" 2>&1 ||
  { grep -E 'error|FAILED' -A5 "$build/bench-build.log" | head -40; exit 1; }

results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"

# --- the Google Benchmark programs ----------------------------------------------
for prog in "$build"/bench/bench_*; do
  [ -x "$prog" ] || continue
  name=$(basename "$prog")
  echo "running $name" >&2
  "$prog" --benchmark_out="$results/$name.json" --benchmark_out_format=json >"$results/$name.txt" 2>&1 ||
    echo "  $name failed, see $results/$name.txt" >&2
done

# --- whole-process figures --------------------------------------------------------
whole=$results/whole-process.txt
: >"$whole"
if command -v tmux >/dev/null; then
  work=$(mktemp -d)
  sock=px-bench-$$
  trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
  cp "$root/tests/fixtures/W01SPHER.RLE" "$work/"
  pane() { tmux -L "$sock" capture-pane -p -t b; }
  wait_text() {
    local i
    for i in $(seq $(($2 * 20))); do pane | grep -qF -- "$1" && return 0; sleep 0.05; done
    return 1
  }
  ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
  tmux -L "$sock" -f /dev/null new-session -d -s b -x 100 -y 30 \
    "cd '$work' && exec env PARALLAXOR_FRONTEND=terminal PARALLAXOR_GRAPHICS=none PARALLAXOR_DRIVE_C='$work' '$build/src/parallaxor'"
  pid=$(tmux -L "$sock" display -p -t b '#{pane_pid}')
  if wait_text "Select drive" 10; then
    tmux -L "$sock" send-keys -t b c
    wait_text "Exit to Dos" 10
    sleep 1
    hz=$(getconf CLK_TCK)
    t0=$(ticks "$pid")
    sleep "$idle_seconds"
    t1=$(ticks "$pid")
    awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$idle_seconds" \
      'BEGIN { printf "Idle CPU at the menu (whole process, %d s)|%.2f %% of one core|%d ticks of 1/%d s\n", s, 100 * d / hz / s, d, hz }' >>"$whole"

    # The PostScript command as the user sees it: F3, Enter in the picker,
    # until the "done" prompt is on the screen.
    start=$(date +%s%N)
    tmux -L "$sock" send-keys -t b F3
    wait_text "W01SPHER.RLE" 10
    tmux -L "$sock" send-keys -t b Enter
    if wait_text "PostScipt Done" 60; then
      end=$(date +%s%N)
      echo "PostScript command in the terminal, keys to done prompt (whole process)|$(((end - start) / 1000000)) ms|$(stat -c %s "$work/W01SPHER.ps") bytes written" >>"$whole"
    fi
  fi
  tmux -L "$sock" kill-server 2>/dev/null || true

  # rlekit encode as a process, on a 1024 x 1024 PGM.
  python3 - "$work/big.pgm" <<'PY'
import math, sys
n = 1024
rows = bytearray()
for y in range(n):
    for x in range(n):
        dx, dy = (x - n / 2) / (n * 0.35), (y - n / 2) / (n * 0.35)
        r2 = dx * dx + dy * dy
        rows.append(int(255 * (0.2 + 0.8 * math.sqrt(1 - r2) if r2 < 1 else 0.2)))
open(sys.argv[1], "wb").write(b"P5\n1024 1024\n255\n" + bytes(rows))
PY
  best=
  for _ in 1 2 3 4 5; do
    s=$(date +%s%N)
    "$build/tools/rlekit/rlekit" encode "$work/big.pgm" -o "$work/BIG.RLE" --title Sphere >/dev/null
    e=$(date +%s%N)
    t=$(((e - s) / 1000000))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "rlekit encode of a 1024 x 1024 PGM (whole process, best of 5)|$best ms|$(stat -c %s "$work/BIG.RLE") bytes of .RLE" >>"$whole"
fi
bash "$root/bench/stereogram.sh" "$build" >>"$whole"
bash "$root/bench/scenes.sh" "$build" >>"$whole"
bash "$root/bench/startup.sh" "$build" >>"$whole"
echo "running speed_targets.sh" >&2
bash "$root/bench/speed_targets.sh" "$build" >"$results/speed-targets.md"


# --- the table ----------------------------------------------------------------------
python3 - "$results" <<'PY'
import glob, json, os, sys
res = sys.argv[1]
print("| Benchmark | Time | Figures |")
print("|---|---|---|")
for path in sorted(glob.glob(os.path.join(res, "*.json"))):
    prog = os.path.basename(path)[:-5]
    try:
        data = json.load(open(path))
    except ValueError:
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
                "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index", "label",
                "error_occurred", "error_message", "aggregate_name", "aggregate_unit"}
        figures = ", ".join("%s %s" % (k, ("%.0f" % v) if isinstance(v, float) and abs(v) >= 100 else ("%.3g" % v if isinstance(v, float) else v))
                            for k, v in b.items() if k not in skip)
        if b.get("error_occurred"):
            figures = "error: " + b.get("error_message", "")
        print("| %s: %s | %.3g %s | %s |" % (prog, b["name"], b["real_time"], b["time_unit"], figures))
for line in open(os.path.join(res, "whole-process.txt")):
    name, time, figures = line.rstrip("\n").split("|")
    print("| %s | %s | %s |" % (name, time, figures))
PY
echo
echo "## Speed targets"
echo
cat "$results/speed-targets.md"
