#!/usr/bin/env bash
# SIGINT, SIGTERM, SIGHUP and SIGSEGV sent while the directory picker is
# open: the terminal is given back each time, and the pictures on the drive
# are untouched.
set -u
build=$1 src=$2
. "$src/tests/e2e/signals_lib.bash"

drive=$work/drive
mkdir -p "$drive"
cp "$src/tests/fixtures/W08PYRAM.RLE" "$src/tests/fixtures/W05LETTR.RLE" "$drive/"
sums=$(cd "$drive" && md5sum *)
for sig in INT TERM HUP SEGV; do
  start_program "$drive"
  to_menu "SIG$sig"
  keys F2
  wait_text "Esc-quit" 10 || fail "SIG$sig: the picker did not open"
  wait_text "W08PYRAM.RLE" 5 || fail "SIG$sig: the picker does not list the pictures"
  kill -s "$sig" "$pid"
  check_given_back "SIG$sig in the picker"
  expect_status "SIG$sig in the picker" "$(status_for $sig)"
  [ "$(cd "$drive" && md5sum *)" = "$sums" ] || fail "SIG$sig in the picker: the drive changed"
done
echo "ok: the terminal is given back after SIGINT, SIGTERM, SIGHUP and SIGSEGV in the picker"
