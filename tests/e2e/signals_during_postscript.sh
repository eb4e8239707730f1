#!/usr/bin/env bash
# Signals while a PostScript file is being written (command 3 on a picture
# big enough to take a few seconds): the terminal is given back, and the
# drive holds either no PostScript file at all or a complete one, never a
# partial file or a temporary one.
set -u
build=$1 src=$2
. "$src/tests/e2e/signals_lib.bash"

drive=$work/drive
mkdir -p "$drive"
make_slow_picture "$drive/SLOW.RLE"
sum_before=$(md5sum <"$drive/SLOW.RLE")

for sig in TERM HUP SEGV INT; do
  rm -f "$drive/SLOW.ps"
  start_program "$drive"
  wait_text "Select drive" 10 || fail "SIG$sig: no drive prompt"
  keys c
  wait_text "Exit to Dos" 10 || fail "SIG$sig: no main menu"
  keys F3
  wait_text "SLOW.RLE" 10 || fail "SIG$sig: the picker did not list the picture"
  keys Enter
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
  [ -e "$drive/SLOW.ps" ] && fail "SIG$sig: the output ended before the signal could be sent"
  kill -s "$sig" "$pid"
  # SIGINT is noted and acted on at the next wait for input: after the
  # output, at its "done" prompt.
  check_given_back "SIG$sig during PostScript output" 30
  expect_status "SIG$sig during PostScript output" "$(status_for $sig)"
  left=$(cd "$drive" && ls -A | grep -v '^SLOW\.RLE$')
  case "$left" in
    "") ;;
    SLOW.ps)
      tail -c 10 "$drive/SLOW.ps" | grep -q '^showpage' ||
        fail "SIG$sig during PostScript output: a partial SLOW.ps was left" ;;
    *) fail "SIG$sig during PostScript output: files left behind: $left" ;;
  esac
  [ "$(md5sum <"$drive/SLOW.RLE")" = "$sum_before" ] || fail "SIG$sig: the picture changed"
done
echo "ok: a PostScript output stopped by a signal leaves no partial file and the terminal restored"
