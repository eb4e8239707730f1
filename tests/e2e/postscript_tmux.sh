#!/usr/bin/env bash
# The real program in an 80 x 25 tmux pane writes the PostScript page of a
# picture in its start directory (command 3), shows the progress and the
# done prompt, and ends; the page is the reference page but for its comment
# line, and Ghostscript runs it without an error.
# Arguments: the build folder and the source folder.
set -u
build=${1:?build folder}
src=${2:?source folder}
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
command -v gs >/dev/null || { echo "Ghostscript is not installed"; exit 77; }
bin=$(cd "$build" && pwd)/src/parallaxor
[ -x "$bin" ] || { echo "FAIL: $bin is missing"; exit 1; }
export LC_ALL=C.UTF-8

work=$(mktemp -d)
sock=$work/tmux.sock
printf 'set -g status off\nset -g default-terminal xterm-256color\n' >"$work/tmux.conf"
T() { tmux -S "$sock" -f "$work/tmux.conf" "$@"; }
cleanup() { T kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- screen ---"
  T capture-pane -p -t e2e 2>/dev/null
  exit 1
}
screen() { T capture-pane -p -t e2e; }
wait_for() {  # text, seconds
  local end=$((SECONDS + ${2:-5}))
  while ((SECONDS < end)); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "\"$1\" did not appear"
}

mkdir "$work/pics"
cp "$src/tests/fixtures/W05LETTR.RLE" "$work/pics/FACE.RLE"

T new-session -d -x 80 -y 25 -s e2e \
  "cd '$work/pics' && PARALLAXOR_FRONTEND=terminal PARALLAXOR_GRAPHICS=none '$bin'; echo \$? >'$work/rc'; sleep 600"

wait_for " Select drive A, B, OR C "
T send-keys -t e2e c
wait_for "Exit to Dos"
T send-keys -t e2e F3
wait_for "FACE.RLE"
T send-keys -t e2e Enter
wait_for "PostScipt Done" 20
screen | grep -qF "Creating File please wait ... 100% " || fail "the progress did not end at 100 %"
T send-keys -t e2e Space
wait_for "Exit to Dos"
T send-keys -t e2e F8
wait_for "are you sure Y/N"
T send-keys -t e2e y
end=$((SECONDS + 5))
while [ ! -s "$work/rc" ] && ((SECONDS < end)); do sleep 0.05; done
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "the program did not end with code 0"

page=$work/pics/FACE.ps
[ -s "$page" ] || fail "FACE.ps was not written"
ls "$work/pics" | grep -qvE '^FACE\.(RLE|ps)$' && fail "other files were left: $(ls -A "$work/pics")"
# Every line but the third (the authors' comment) is the reference page's.
cmp -s <(sed 3d "$page") <(sed 3d "$src/tests/fixtures/W05LETTR.ps") || fail "FACE.ps differs from the reference page"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$page" >"$work/gs.log" 2>&1 || fail "Ghostscript refused the page: $(head -5 "$work/gs.log")"
echo "PASS"
