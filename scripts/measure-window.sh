#!/usr/bin/env bash
# Figures of the window front-end under Xvfb: time from start to the first
# window frame, and CPU used while idling at the menu for 5 seconds.
# Usage: scripts/measure-window.sh [build-folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
display=:$((200 + RANDOM % 50))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $app $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
cd "$work"
start=$(date +%s%N)
PARALLAXOR_FRONTEND=window SDL_AUDIODRIVER=dummy "$build/src/parallaxor" &
app=$!
win=
until [ -n "$win" ]; do
  win=$(xdotool search --onlyvisible --name '^Parallaxor$' 2>/dev/null | head -n 1 || true)
done
shown=$(date +%s%N)
echo "start to first window frame: $(( (shown - start) / 1000000 )) ms"
xdotool key --window "$win" c
sleep 1
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$app/stat"; }
before=$(cpu)
sleep 5
after=$(cpu)
echo "CPU at the idle menu over 5 s: $(( (after - before) * 1000 / ticks )) ms ($(awk -v a=$((after-before)) -v t=$ticks 'BEGIN{printf "%.2f", a/t/5*100}') % of one core)"
