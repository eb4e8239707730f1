#!/usr/bin/env bash
# SIGINT, SIGTERM, SIGHUP and SIGSEGV sent to the program at its main menu:
# each time the terminal is given back as it was (stty settings, normal
# screen, visible cursor).
set -u
build=$1 src=$2
. "$src/tests/e2e/signals_lib.bash"

drive=$work/drive
mkdir -p "$drive"
for sig in INT TERM HUP SEGV; do
  start_program "$drive"
  to_menu "SIG$sig"
  kill -s "$sig" "$pid"
  check_given_back "SIG$sig at the menu"
  expect_status "SIG$sig at the menu" "$(status_for $sig)"
done
echo "ok: the terminal is given back after SIGINT, SIGTERM, SIGHUP and SIGSEGV at the menu"
