#!/usr/bin/env bash
# The real program in an 80 x 25 tmux pane: the title screen and the main
# menu at their exact columns, the density stepped with F7, the exit question
# answered no and then yes, and the terminal settings given back at the end.
# Arguments: the build folder and the source folder.
source "$(dirname "$0")/tmux_lib.bash"

T new-session -d -x 80 -y 25 -s e2e \
  "cd '$work' && stty -g >before && PARALLAXOR_FRONTEND=terminal PARALLAXOR_GRAPHICS=none '$bin'; echo \$? >rc; stty -g >after; sleep 600"

wait_for " Select drive A, B, OR C "
T send-keys -t e2e c
wait_for "Exit to Dos"

# The box spans columns 19..61: the upper half blocks of row 4, the line of row 7.
expect_cols 4 19 61 "$(printf '▀%.0s' {1..43})"
expect_cols 7 19 61 "$(printf '─%.0s' {1..43})"
expect_cols 5 34 45 " Parallaxor "
expect_cols 6 38 42 "Menu "
# Items in columns 26..55, the marker in column 25 on the selected one.
expect_cols 9 25 55 "►F1   View RLE - Red/Green     "
expect_cols 10 25 55 " F2   View RLE - White/Black   "
expect_cols 11 26 55 "F3   Generate PostScript file "
expect_cols 15 26 55 "F7   Adjust Density 125       "
expect_cols 16 26 55 "F8   Exit to Dos              "
# The shadow in column 18, the title screen around it.
expect_cols 12 17 18 "░ "
screen | grep -qF " Parallaxor Stereogram Creator 1.0 " || fail "title line missing"

# F7 twice: the density steps 125 -> 130 -> 135 and item 7 stays selected.
T send-keys -t e2e F7
wait_for "  Adjust Density 130 "
T send-keys -t e2e F7
wait_for "  Adjust Density 135 "
expect_cols 15 25 55 "►F7   Adjust Density 135       "

# F8, then n: the question goes and the program stays.
T send-keys -t e2e F8
wait_for "   Exit selected   "
expect_cols 20 31 49 " are you sure Y/N  "
T send-keys -t e2e n
wait_gone "Exit selected"
wait_for "Exit to Dos"
[ -e "$work/rc" ] && fail "the program ended after n"

# F8, then y: the program ends with code 0 and the terminal is as it was.
T send-keys -t e2e F8
wait_for "   Exit selected   "
T send-keys -t e2e y
end=$((SECONDS + 5))
while [ ! -s "$work/after" ] && ((SECONDS < end)); do sleep 0.05; done
[ -s "$work/after" ] || fail "the program did not end after y"
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc"), want 0"
cmp -s "$work/before" "$work/after" || fail "stty -g differs: $(cat "$work/before") / $(cat "$work/after")"
echo "PASS"
