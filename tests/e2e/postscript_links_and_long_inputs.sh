#!/usr/bin/env bash
# The real program in tmux against links and inputs without end, with F3:
#   - the page's name linked to the picture itself: refused, the picture kept;
#   - in a shared sticky folder, another user (nobody) links the page's name
#     to a file of root's: root's F3, and `rlekit ps`, replace the link with
#     the page and leave the file alone; `rlekit ps -o` through that link is
#     refused (as root only: skipped otherwise);
#   - a picture linked to /proc/self/pagemap ends at once, with the checksum
#     message;
#   - a picture padded to 2 GB (sparse): Esc during F3 goes back to the menu
#     with no page, Ctrl+C ends the program at once with 130.
# Arguments: the build folder and the source folder.
source "$(dirname "$0")/tmux_lib.bash"
rlekit=$(cd "$build" && pwd)/tools/rlekit/rlekit

# Starts the program in folder $1 and picks the picture there with F3.
start_f3() {
  T kill-session -t e2e 2>/dev/null
  rm -f "$work/rc"
  T new-session -d -x 80 -y 25 -s e2e \
    "cd '$1' && PARALLAXOR_FRONTEND=terminal PARALLAXOR_GRAPHICS=none '$bin'; echo \$? >'$work/rc'; sleep 600"
  wait_for " Select drive A, B, OR C "
  T send-keys -t e2e c
  wait_for "Exit to Dos"
  T send-keys -t e2e F3
  wait_for "$2"
  T send-keys -t e2e Enter
}

# The page's name is a link to the picture.
mkdir "$work/self"
cp "$src/samples/TORUS.RLE" "$work/self/pic.rle"
ln -s pic.rle "$work/self/pic.ps"
start_f3 "$work/self" "PIC.RLE"
wait_for " Cannot create PostScript file " 20
cmp -s "$src/samples/TORUS.RLE" "$work/self/pic.rle" || fail "the picture was changed"
[ -L "$work/self/pic.ps" ] || fail "the link was replaced"
T send-keys -t e2e Space
wait_for "Exit to Dos"
exit_with_code_zero

# A link planted by another user in a shared sticky folder.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work"
  mkdir -m 1777 "$work/shared"
  echo "root's own file" >"$work/victim"
  cp "$src/samples/SPHERE.RLE" "$work/shared/face.rle"
  plant() { rm -f "$work/shared/face.ps"; setpriv --reuid=65534 --regid=65534 --clear-groups ln -s ../victim "$work/shared/face.ps"; }
  plant
  [ "$(stat -c %u "$work/shared/face.ps")" = 65534 ] || fail "the link is not nobody's"
  start_f3 "$work/shared" "FACE.RLE"
  wait_for "PostScipt Done" 20
  [ "$(cat "$work/victim")" = "root's own file" ] || fail "F3 wrote through the planted link"
  [ -f "$work/shared/face.ps" ] && [ ! -L "$work/shared/face.ps" ] || fail "the link was not replaced by the page"
  T send-keys -t e2e Space
  wait_for "Exit to Dos"
  exit_with_code_zero
  plant
  "$rlekit" ps "$work/shared/face.rle" >/dev/null || fail "rlekit ps failed"
  [ "$(cat "$work/victim")" = "root's own file" ] || fail "rlekit ps wrote through the planted link"
  [ ! -L "$work/shared/face.ps" ] || fail "rlekit ps kept the planted link"
  plant
  "$rlekit" ps "$work/shared/face.rle" -o "$work/shared/face.ps" 2>"$work/err" && fail "rlekit ps -o followed the planted link"
  grep -qF "face.ps" "$work/err" || fail "the refusal does not name the file: $(cat "$work/err")"
  [ "$(cat "$work/victim")" = "root's own file" ] || fail "rlekit ps -o wrote through the planted link"
else
  echo "the planted link needs root and setpriv: that part is skipped"
fi

# A picture that never ends.
mkdir "$work/endless"
ln -s /proc/self/pagemap "$work/endless/PAGEMAP.RLE"
start_f3 "$work/endless" "PAGEMAP.RLE"
wait_for "Checksum error - " 5
T send-keys -t e2e Space
wait_for "Exit to Dos"
exit_with_code_zero
timeout 10 "$rlekit" check "$work/endless/PAGEMAP.RLE" >/dev/null 2>&1
[ $? -eq 124 ] && fail "rlekit check ran on without end"

# A picture padded to 2 GB: Esc, then Ctrl+C.
mkdir "$work/padded"
head -c 200 "$src/samples/PYRAMID.RLE" >"$work/padded/BIG.RLE"
truncate -s 2G "$work/padded/BIG.RLE"
tail -c +201 "$src/samples/PYRAMID.RLE" >>"$work/padded/BIG.RLE"
start_f3 "$work/padded" "BIG.RLE"
wait_for " File Validation please wait... "
sleep 0.5
T send-keys -t e2e Escape
wait_for "Exit to Dos" 3
ls "$work/padded" | grep -qv '^BIG.RLE$' && fail "Esc left files: $(ls -A "$work/padded")"
T send-keys -t e2e F3
wait_for "BIG.RLE"
T send-keys -t e2e Enter
wait_for " File Validation please wait... "
sleep 0.5
T send-keys -t e2e C-c
end=$((SECONDS + 3))
while [ ! -s "$work/rc" ] && ((SECONDS < end)); do sleep 0.05; done
[ "$(cat "$work/rc" 2>/dev/null)" = 130 ] || fail "Ctrl+C: exit code $(cat "$work/rc" 2>/dev/null), want 130"
ls "$work/padded" | grep -qv '^BIG.RLE$' && fail "Ctrl+C left files: $(ls -A "$work/padded")"
echo "PASS"
