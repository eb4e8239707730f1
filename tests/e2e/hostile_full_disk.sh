#!/usr/bin/env bash
# A real full disk under the PostScript output: drive C: is a small tmpfs,
# and once the program is writing, the rest of it is filled. The program says
# " Cannot write PostScript file ", leaves no partial file and keeps the
# page that was there before; once there is room again the same command
# writes the complete page, and the program ends normally. Needs root (to
# mount the tmpfs); skipped otherwise.
set -u
build=$1 src=$2
. "$src/tests/e2e/signals_lib.bash"

mnt=$work/disk
mkdir -p "$mnt"
mount -t tmpfs -o size=800k tmpfs "$mnt" 2>/dev/null || { echo "skip: cannot mount a tmpfs here (needs root)"; exit 77; }
unmount() {
  tmux -L "$sock" kill-server 2>/dev/null  # the pane's processes keep the disk busy
  for _ in 1 2 3 4 5 6 7 8 9 10; do umount "$mnt" 2>/dev/null && break; sleep 0.2; done
  cleanup
}
trap unmount EXIT

make_slow_picture "$mnt/SLOW.RLE"
printf 'the page of last week\r\n' >"$mnt/SLOW.ps"

writing() {
  local fd
  for fd in /proc/$pid/fd/*; do
    case "$(readlink "$fd" 2>/dev/null)" in
      "$mnt"/SLOW.RLE) ;;
      "$mnt"/*) return 0 ;;
    esac
  done
  return 1
}

start_program "$mnt"
to_menu
print_slow_picture
for _ in $(seq 400); do writing && break; sleep 0.05; done
writing || fail "the PostScript output did not start"
dd if=/dev/zero of="$mnt/fill" bs=4k 2>/dev/null
wait_text "Cannot write PostScript file" 60 || fail "no message about the full disk"
rm -f "$mnt/fill"
[ "$(cat "$mnt/SLOW.ps")" = "$(printf 'the page of last week\r\n')" ] || fail "the old page was lost or changed"
[ "$(cd "$mnt" && ls -A | sort | tr '\n' ' ')" = "SLOW.RLE SLOW.ps " ] ||
  fail "files left behind: $(cd "$mnt" && ls -A)"

# With room again, the same command writes the whole page.
keys Space
wait_text "Exit to Dos" 10 || fail "no main menu after the message"
keys F3
wait_text "SLOW.RLE" 10 || fail "the picker did not list the picture again"
keys Enter
wait_text "PostScipt Done" 60 || fail "the second output did not finish"
tail -c 10 "$mnt/SLOW.ps" | grep -q '^showpage' || fail "the second page is not complete"
[ "$(stat -c %s "$mnt/SLOW.ps")" -gt 333000 ] || fail "the second page is too short"
keys Space
wait_text "Exit to Dos" 10 || fail "no main menu after the second output"
keys F8
wait_text "are you sure" 10 || fail "no exit question"
keys y
check_given_back "the end after a full disk"
expect_status "the end after a full disk" "exit 0"
echo "ok: a full disk during the PostScript output is reported, nothing partial is left, the old page stays"
