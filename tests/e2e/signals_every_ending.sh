#!/usr/bin/env bash
# Every signal whose default action ends the process, sent at the main menu:
# the program ends by that signal with the terminal given back as it was.
# SIGXFSZ is ignored: the program is still at its menu and ends normally.
set -u
build=$1 src=$2
. "$src/tests/e2e/signals_lib.bash"

drive=$work/drive
mkdir -p "$drive"
at_menu() {
  start_program "$drive"
  to_menu "$1"
}

for sig in QUIT ILL TRAP ABRT BUS FPE USR1 USR2 PIPE ALRM STKFLT XCPU VTALRM PROF IO PWR SYS RTMIN RTMIN+5 RTMAX; do
  at_menu "SIG$sig"
  kill -s "$sig" "$pid"
  check_given_back "SIG$sig at the menu"
  expect_status "SIG$sig at the menu" "signal $(kill -l "$sig")"
done

at_menu SIGXFSZ
kill -s XFSZ "$pid"
sleep 0.3
[ -f "$res/status" ] && fail "SIGXFSZ ended the program"
keys F8
wait_text "are you sure" 10 || fail "SIGXFSZ: no exit question"
keys y
check_given_back "the end after SIGXFSZ"
expect_status "the end after SIGXFSZ" "exit 0"
echo "ok: every signal that ends the program gives the terminal back first; SIGXFSZ is ignored"
