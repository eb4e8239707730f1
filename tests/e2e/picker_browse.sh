#!/usr/bin/env bash
# The directory picker in the real program, in an 80 x 25 tmux pane, on a
# temporary directory mapped as drive C: DOS names (an alias for a long host
# name), the details line of a file and of a directory, moving the bar,
# entering a subdirectory (everything listed there), and Esc giving
# " No files available OR selected ".
# Arguments: the build folder and the source folder.
source "$(dirname "$0")/tmux_lib.bash"

# The details line: row 6, columns 16..67, trimmed.
expect_details() {
  local got
  got=$(cols 6 16 67 | sed 's/^ *//; s/ *$//')
  [ "$got" = "$1" ] || fail "details line: got \"$got\", want \"$1\""
}

drive=$work/drive
mkdir -p "$drive/album.rle"
cp "$src/tests/fixtures/W01SPHER.RLE" "$drive/FACE.RLE"
cp "$src/tests/fixtures/W05LETTR.RLE" "$drive/tree.rle"
printf 'RLE' >"$drive/A long picture name.rle"
touch -d '1993-03-05 09:07:30' "$drive/A long picture name.rle"
cp "$src/tests/fixtures/W08PYRAM.RLE" "$drive/album.rle/Inner.RLE"
printf 'x' >"$drive/album.rle/notes.txt"
printf 'x' >"$drive/README"

T new-session -d -x 80 -y 25 -s e2e \
  "cd '$drive' && PARALLAXOR_DRIVE_C='$drive' PARALLAXOR_FRONTEND=terminal PARALLAXOR_GRAPHICS=none '$bin'; echo \$? >'$work/rc'; sleep 600"

wait_for " Select drive A, B, OR C "
T send-keys -t e2e c
wait_for "Exit to Dos"
T send-keys -t e2e F2
wait_for "Esc-quit"

# The box spans columns 15..69, rows 5..17; entries from row 7, 13 columns
# apart, each 14 cells wide so that the bar's closing triangle takes the
# first cell of the entry to its right. Only names matching *.RLE: the directory ALBUM.RLE, the alias of
# the long name, FACE.RLE and TREE.RLE; README is not listed.
expect_cols 5 15 36 "┌ Directory C:\\*.RLE ─"
expect_cols 5 69 69 "┐"
expect_cols 17 15 15 "└"
expect_cols 17 16 39 " Esc-quit  ◄┘ to select "
expect_cols 7 16 68 "►ALBUM.RLE   ◄ALONGP~1.RLE FACE.RLE     TREE.RLE     "
screen | grep -qF README && fail "README does not match *.RLE"
expect_details "Directory C:\\ALBUM.RLE"

# Right: the long-named file, 3 bytes from 5 March 1993, 9.07 h.
T send-keys -t e2e Right
wait_for "ALONGP~1.RLE  3  5-3-93  9:7"
expect_cols 7 16 42 " ALBUM.RLE   ►ALONGP~1.RLE◄"
expect_details "ALONGP~1.RLE  3  5-3-93  9:7"
size=$(stat -c %s "$drive/FACE.RLE")
T send-keys -t e2e Right
wait_for "FACE.RLE  $size  "

# Back to the directory and into it: every entry is listed, the bar on
# entry 2.
T send-keys -t e2e Left Left Enter
wait_for " Directory C:\\ALBUM.RLE\\*.* "
expect_cols 7 16 55 " ..          ►INNER.RLE   ◄NOTES.TXT    "
size=$(stat -c %s "$drive/album.rle/Inner.RLE")
wait_for "INNER.RLE  $size  "
T send-keys -t e2e Left
wait_for "Directory C:\\"
expect_details "Directory C:\\"

# Esc: nothing chosen.
T send-keys -t e2e Escape
wait_for " No files available OR selected "
T send-keys -t e2e Space
wait_for "Exit to Dos"

# F8, y: the program ends with code 0.
exit_with_code_zero
echo "PASS"
