#!/usr/bin/env bash
# The real program in an 80 x 25 tmux pane writes the PostScript page of a
# picture in its start directory (command 3), shows the progress and the
# done prompt, and ends; the page is the reference page but for its comment
# line, and Ghostscript runs it without an error.
# Arguments: the build folder and the source folder.
source "$(dirname "$0")/tmux_lib.bash"

command -v gs >/dev/null || { echo "Ghostscript is not installed"; exit 77; }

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
exit_with_code_zero

page=$work/pics/FACE.ps
[ -s "$page" ] || fail "FACE.ps was not written"
ls "$work/pics" | grep -qvE '^FACE\.(RLE|ps)$' && fail "other files were left: $(ls -A "$work/pics")"
# Every line but the third (the authors' comment) is the reference page's.
cmp -s <(sed 3d "$page") <(sed 3d "$src/tests/fixtures/W05LETTR.ps") || fail "FACE.ps differs from the reference page"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$page" >"$work/gs.log" 2>&1 || fail "Ghostscript refused the page: $(head -5 "$work/gs.log")"
echo "PASS"
