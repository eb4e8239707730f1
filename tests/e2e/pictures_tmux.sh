#!/usr/bin/env bash
# tmux answers the device attributes itself and shows no pictures: the real
# program, asked for a view there, finds no VGA and says so on the text
# screen, and none of the probe's answers shows up as typed text.
# Args: $1 build folder, $2 source folder. Exit 77 = skipped.
set -u
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
bin=$build/src/parallaxor

command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
[ -x "$bin" ] || { echo "SKIP: $bin is not built"; exit 77; }

work=$(mktemp -d)
sock=px-pictures-$$
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp "$src/tests/fixtures/W01SPHER.RLE" "$work/"

pane() { tmux -L "$sock" capture-pane -p -t px 2>/dev/null; }
# Waits up to 15 s for a text on the screen.
wait_for() {
  for _ in $(seq 150); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: \"$1\" did not appear; the screen was:"
  pane
  exit 1
}

tmux -L "$sock" -f /dev/null new-session -d -s px -x 100 -y 30 -c "$work" \
  "env -u DISPLAY -u WAYLAND_DISPLAY -u PARALLAXOR_GRAPHICS PARALLAXOR_FRONTEND=terminal '$bin'; echo EXITED \$?; sleep 30"

wait_for "Select drive A, B, OR C"
tmux -L "$sock" send-keys -t px c
wait_for "View RLE - White/Black"
tmux -L "$sock" send-keys -t px 2
wait_for "W01SPHER.RLE"
tmux -L "$sock" send-keys -t px Enter
wait_for "Graphics Hardware not supported"

# tmux's own answer is ESC [ ? 1 ; 2 c: any part of it on the screen means
# the probe let it through as keys.
if pane | grep -qE '\[\?|1;2c|_Gi=|AAAA'; then
  echo "FAIL: probe answers leaked onto the screen:"
  pane
  exit 1
fi

# The program goes on: any key, then leave through item 8.
tmux -L "$sock" send-keys -t px Space
wait_for "View RLE - White/Black"
tmux -L "$sock" send-keys -t px 8
wait_for "are you sure Y/N"
tmux -L "$sock" send-keys -t px y
wait_for "EXITED 0"
echo "PASS: no pictures in tmux, reported as no VGA"
