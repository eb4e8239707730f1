#!/usr/bin/env bash
# A file-size limit (ulimit -f) smaller than the page: the write past it
# fails as a write error instead of ending the program. It says " Cannot
# write PostScript file ", leaves no partial file, keeps the page that was
# there before, and goes on to end normally with the terminal given back.
set -u
build=$1 src=$2
. "$src/tests/e2e/signals_lib.bash"

drive=$work/drive
mkdir -p "$drive"
make_slow_picture "$drive/SLOW.RLE"
printf 'the page of last week\r\n' >"$drive/SLOW.ps"

before_start="ulimit -f 100"  # 100 KiB: a third of the page
start_program "$drive"
to_menu
print_slow_picture
wait_text "Cannot write PostScript file" 30 || fail "no message about the failed write"
[ -f "$res/status" ] && fail "the program ended: $(cat "$res/status")"
[ "$(cat "$drive/SLOW.ps")" = "$(printf 'the page of last week\r\n')" ] || fail "the old page was lost or changed"
[ "$(cd "$drive" && ls -A | sort | tr '\n' ' ')" = "SLOW.RLE SLOW.ps " ] ||
  fail "files left behind: $(cd "$drive" && ls -A)"
keys Space
wait_text "Exit to Dos" 10 || fail "no main menu after the message"
keys F8
wait_text "are you sure" 10 || fail "no exit question"
keys y
check_given_back "the end after the size limit"
expect_status "the end after the size limit" "exit 0"
echo "ok: a write past the file-size limit is reported, nothing partial is left, the old page stays"
