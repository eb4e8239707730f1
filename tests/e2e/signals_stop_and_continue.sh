#!/usr/bin/env bash
# SIGTSTP at the menu stops the program with the terminal given back (stty
# settings, normal screen, visible cursor); SIGCONT takes it again and
# redraws the whole screen; the program then still works and ends normally
# through the exit question.
set -u
build=$1 src=$2
. "$src/tests/e2e/signals_lib.bash"

drive=$work/drive
mkdir -p "$drive"
start_program "$drive"
to_menu

kill -s TSTP "$pid"
wait_file stopped-1 10 || fail "SIGTSTP did not stop the program"
[ "$(cat "$res/stopped-1")" = "$(cat "$res/before")" ] || fail "stty settings not restored while stopped"
state=$(screen_state)
[ "$state" = "1 1" ] && fail "the alternate screen is still on while stopped"
[ "${state% *}" = 0 ] || fail "the alternate screen is still on while stopped"
[ "${state#* }" = 1 ] || fail "the cursor is hidden while stopped"
pane | grep -qF "Exit to Dos" && fail "the menu is still shown while stopped"

kill -s CONT "$pid"
wait_text "Exit to Dos" 10 || fail "the menu was not redrawn after SIGCONT"
wait_text "Parallaxor Stereogram Creator" 5 || fail "the title screen was not redrawn after SIGCONT"
[ "$(screen_state | cut -d' ' -f1)" = 1 ] || fail "the alternate screen is not taken again after SIGCONT"

# The program still answers keys: a second stop and continue, then F8 and "y".
kill -s TSTP "$pid"
wait_file stopped-2 10 || fail "the second SIGTSTP did not stop the program"
kill -s CONT "$pid"
wait_text "Exit to Dos" 10 || fail "the menu was not redrawn after the second SIGCONT"
keys F8
wait_text "are you sure" 10 || fail "no exit question after continuing"
keys y
check_given_back "exit after stop and continue"
expect_status "exit after stop and continue" "exit 0"
echo "ok: SIGTSTP gives the terminal back, SIGCONT redraws the screen"
