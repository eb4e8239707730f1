#!/usr/bin/env bash
# Signals while a PostScript file is being written (command 3 on a picture
# big enough to take a few seconds), and Ctrl+C typed meanwhile: the program
# ends at once with the terminal given back, the page it was writing is
# dropped and the page that was there before is kept; no partial or
# temporary file is left.
set -u
build=$1 src=$2
. "$src/tests/e2e/signals_lib.bash"

drive=$work/drive
mkdir -p "$drive"
make_slow_picture "$drive/SLOW.RLE"
sum_before=$(md5sum <"$drive/SLOW.RLE")

old_page=$(printf 'the page of last week\r\n' | md5sum)
for sig in TERM HUP SEGV INT CTRL-C; do
  printf 'the page of last week\r\n' >"$drive/SLOW.ps"
  start_program "$drive"
  to_menu "SIG$sig"
  print_slow_picture "SIG$sig"
  # The output has begun once the program holds a file open for writing in
  # the drive's folder (named or not yet named).
  writing() {
    local fd
    for fd in /proc/$pid/fd/*; do
      case "$(readlink "$fd" 2>/dev/null)" in
        "$drive"/SLOW.RLE) ;;
        "$drive"/*) return 0 ;;
      esac
    done
    return 1
  }
  for _ in $(seq 400); do writing && break; sleep 0.05; done
  writing || fail "SIG$sig: the PostScript output did not start"
  wait_text "Creating File" 10 || fail "SIG$sig: no progress shown while writing"
  if [ "$sig" = CTRL-C ]; then keys C-c; else kill -s "$sig" "$pid"; fi
  check_given_back "SIG$sig during PostScript output" 10
  expect_status "SIG$sig during PostScript output" "$(status_for ${sig/CTRL-C/INT})"
  left=$(cd "$drive" && ls -A | sort | tr '\n' ' ')
  [ "$left" = "SLOW.RLE SLOW.ps " ] || fail "SIG$sig during PostScript output: files left: $left"
  [ "$(md5sum <"$drive/SLOW.ps")" = "$old_page" ] || fail "SIG$sig during PostScript output: the old page was replaced"
  [ "$(md5sum <"$drive/SLOW.RLE")" = "$sum_before" ] || fail "SIG$sig: the picture changed"
done
echo "ok: a PostScript output stopped by a signal or Ctrl+C ends at once, keeps the old page and restores the terminal"
