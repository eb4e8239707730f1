#!/usr/bin/env bash
# The terminal front-end on the ways in and out: a key typed during the
# start-up probe stays a key, the mouse moves the menu bar, a too small pane
# gets a request to enlarge it (again after a view) and the screen comes
# back, and Ctrl+C and SIGTERM give the terminal back as it was.
# Arguments: the build folder and the source folder.
source "$(dirname "$0")/tmux_lib.bash"

wait_end() {
  local end=$((SECONDS + 5))
  while [ ! -s "$work/after" ] && ((SECONDS < end)); do sleep 0.05; done
  [ -s "$work/after" ] || fail "the program did not end"
}
# Starts the program in a fresh 80 x 25 pane; extra environment in $1.
starts=0
start() {
  T kill-server 2>/dev/null
  # A fresh server each time: a new one on the socket of one just killed
  # may find it still going away.
  starts=$((starts + 1))
  sock=$work/tmux.$starts.sock
  rm -f "$work/before" "$work/after" "$work/rc" "$work/pid"
  T new-session -d -x 80 -y 25 -s e2e \
    "cd '$work' && stty -g >before && env PARALLAXOR_FRONTEND=terminal $1 sh -c 'echo \$\$ >pid; exec \"$bin\"'; echo \$? >rc; stty -g >after; sleep 600"
}
expect_restored() {  # exit code wanted
  wait_end
  [ "$(cat "$work/rc")" = "$1" ] || fail "exit code $(cat "$work/rc"), want $1"
  cmp -s "$work/before" "$work/after" || fail "stty -g differs after exit code $1"
  screen | grep -qF "Select drive" && fail "the program's screen is still shown"
  return 0
}

# 0. Not a terminal: a clear reason, exit code 1, nothing else.
msg=$(PARALLAXOR_FRONTEND=terminal "$bin" </dev/null 2>&1 >/dev/null)
code=$?
[ "$code" = 1 ] || fail "without a terminal: exit code $code, want 1"
case $msg in *"must be a terminal"*) ;; *) fail "without a terminal: \"$msg\"" ;; esac

# 1. "c" typed at once, while the graphics probe still waits for answers.
start ""
T send-keys -t e2e c
wait_for "Exit to Dos"

# 2. Mouse: SGR motion reports three rows down, twice; the bar follows.
# (A click comes after the resize below.)
T send-keys -t e2e -l $'\e[<35;40;13M'
T send-keys -t e2e -l $'\e[<35;40;16M'
wait_for "►F2 "
T send-keys -t e2e -l $'\e[<35;40;19M'
wait_for "►F3 "

# 3. Too small, then large enough again.
T resize-window -t e2e -x 70 -y 20
wait_for "Please enlarge the terminal to 80 x 25 (now 70 x 20)."
# In a tiny terminal the request is wrapped to fit.
T resize-window -t e2e -x 20 -y 5
wait_for "(now 20 x 5)."
[ "$(line 1)$(line 2)" = "Please enlarge theterminal to 80 x 25" ] || fail "the request does not fit 20 x 5"
T resize-window -t e2e -x 80 -y 25
wait_for "Exit to Dos"
screen | grep -qF "Please enlarge" && fail "the request to enlarge stayed"
line 11 | grep -qF "►F3   Generate PostScript file" || fail "the menu did not come back whole"

# A quick left click (press and release in one write) chooses the item under
# the bar: item 5 turns "Normal" into "Inverted".
T send-keys -t e2e Down
wait_for "►F4   Change Drive"
T send-keys -t e2e Down
wait_for "►F5   Normal"
T send-keys -t e2e -l $'\e[<0;40;19M\e[<0;40;19m'
wait_for "F5   Inverted"

# 4. Ctrl+C ends the program at once with 130, terminal restored.
T send-keys -t e2e C-c
expect_restored 130

# 5. SIGTSTP with no shell to continue it (the kernel drops the stop): the
# screen is given back and taken again, and the program still answers keys.
start "PARALLAXOR_GRAPHICS=none"
wait_for " Select drive A, B, OR C "
kill -TSTP "$(cat "$work/pid")"
kill -CONT "$(cat "$work/pid")"
wait_for " Select drive A, B, OR C "
T send-keys -t e2e c
wait_for "Exit to Dos"

# 6. SIGTERM and a crash signal: terminal restored, the signal's own status.
kill -TERM "$(cat "$work/pid")"
expect_restored 143
start "PARALLAXOR_GRAPHICS=none"
wait_for " Select drive A, B, OR C "
kill -SEGV "$(cat "$work/pid")"
expect_restored 139

# 7. A view in a too small pane: the picture clears the screen, and back on
# the text screen the request to enlarge shows again at once (no resize).
# tmux drops the sixel picture; the program draws it all the same. The pane
# shrinks once the file list is up: a menu drops the keys typed before it
# shows, so a key sent while it cannot be seen could be lost on a slow machine.
cp "$src/tests/fixtures/W01SPHER.RLE" "$work/"
start "PARALLAXOR_GRAPHICS=sixel"
wait_for " Select drive A, B, OR C "
T send-keys -t e2e c
wait_for "Exit to Dos"
T send-keys -t e2e 2
wait_for "W01SPHER.RLE"
T resize-window -t e2e -x 70 -y 20
wait_for "Please enlarge the terminal to 80 x 25 (now 70 x 20)."
T send-keys -t e2e Enter
wait_gone "Please enlarge"
T send-keys -t e2e Escape
sleep 0.5
T send-keys -t e2e Space
wait_for "Please enlarge the terminal to 80 x 25 (now 70 x 20)."
T resize-window -t e2e -x 80 -y 25
wait_for "Exit to Dos"
T send-keys -t e2e C-c
expect_restored 130
echo "PASS"
