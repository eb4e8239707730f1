#!/usr/bin/env bash
# A VT340-style xterm shows sixel pictures: under Xvfb, the real program's
# view appears at the terminal's top left, pixel for pixel. The screenshot
# must hold the white frame and the title line where the framebuffer has
# them, and the picture area must equal the reference picture.
# Args: $1 build folder, $2 source folder. Exit 77 = skipped.
set -u
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
bin=$build/src/parallaxor

for tool in Xvfb xterm xdotool import convert compare python3; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$bin" ] || { echo "SKIP: $bin is not built"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp "$src/tests/fixtures/W01SPHER.RLE" "$work/"

# An X server on a free display number.
exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
display=$(head -n1 "$work/displayfd")
[ -n "$display" ] || { echo "SKIP: Xvfb did not start"; cat "$work/xvfb.log"; exit 77; }
export DISPLAY=:$display


# No window manager: the window sits at 0,0; no border, no inner margin.
# 120 x 40 cells of the default 6 x 13 font = 720 x 520 pixels, enough for
# the 640 x 480 picture.
xterm -ti vt340 -geometry 120x40+0+0 -bw 0 -b 0 \
  -e env -u PARALLAXOR_GRAPHICS PARALLAXOR_FRONTEND=terminal \
  sh -c "cd '$work' && '$bin'; echo \$? > '$work/exit1'; '$bin'; echo \$? > '$work/exit2'" &
pids+=($!)

shot() { import -window root "$work/shot.png" 2>/dev/null; }
# The colour of one pixel of the last screenshot, as #RRGGBB.
hex_at() {
  convert "$work/shot.png" -crop "1x1+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
    grep -o '#[0-9A-F]\{6\}' | head -n1
}
# Is the graphics screen up? The frame's top edge is a white line at y 12.
frame_up() {
  shot || return 1
  convert "$work/shot.png" -crop 640x1+0+12 +repage -format '%[fx:minima.r*255]' info: 2>/dev/null |
    grep -qx '255'
}

# Keys from xdotool go to the window with the input focus; without a
# window manager that has to be set by hand.
win=
for _ in $(seq 100); do
  win=$(xdotool search --class xterm 2>/dev/null | tail -n1)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { echo "FAIL: no xterm window"; exit 1; }
xdotool windowfocus "$win" 2>/dev/null

# Wait for the text screen (the terminal's background gives way).
up=
for _ in $(seq 150); do
  if shot && [ "$(hex_at 320 100)" != "#FFFFFF" ]; then up=1; break; fi
  sleep 0.2
done
if [ -z "$up" ]; then
  echo "FAIL: the program's text screen did not appear"
  true
  exit 1
fi
sleep 0.5
xdotool key c
sleep 1
xdotool key 2
sleep 1
xdotool key Return

ok=
for _ in $(seq 60); do
  if frame_up; then ok=1; break; fi
  sleep 0.5
done
if [ -z "$ok" ]; then
  echo "FAIL: no viewer frame on the screen"
  cp "$work/shot.png" "${TMPDIR:-/tmp}/pictures_xterm_fail.png" 2>/dev/null &&
    echo "screenshot: ${TMPDIR:-/tmp}/pictures_xterm_fail.png"
  exit 1
fi
sleep 3  # the picture draws line by line; let the last lines arrive
shot
convert "$work/shot.png" -crop 640x480+0+0 +repage rgb:"$work/screen.rgb"

python3 - "$work/screen.rgb" <<'EOF' || { cp "$work/shot.png" "${TMPDIR:-/tmp}/pictures_xterm_fail.png"; exit 1; }
import sys
rgb = open(sys.argv[1], 'rb').read()
W, H = 640, 480
def px(x, y):
    i = (y * W + x) * 3
    return tuple(rgb[i:i + 3])
white = (255, 255, 255)
bad = []
# The frame: top edge y 12, footer strip edges y 467 and 479, sides x 0 and 639.
for x in range(W):
    for y in (12, 467, 479):
        if px(x, y) != white: bad.append(('frame', x, y))
for y in range(12, H):
    for x in (0, W - 1):
        if px(x, y) != white: bad.append(('frame', x, y))
# The title line: white text in rows 2..9 around the centre, nothing white
# near the left and right ends of those rows, nothing above row 2.
title = [(x, y) for y in range(2, 10) for x in range(W) if px(x, y) == white]
if len(title) < 100: bad.append(('title too faint', len(title), 0))
if title:
    xs = [x for x, _ in title]
    left, right = min(xs), max(xs)
    if abs((left + right) / 2 - 319.5) > 8: bad.append(('title not centred', left, right))
for y in range(0, 2):
    for x in range(W):
        if px(x, y) == white: bad.append(('above title', x, y))
for y in range(10, 12):
    for x in range(W):
        if px(x, y) == white: bad.append(('below title', x, y))
if bad:
    print('FAIL: %d pixels wrong, first: %s' % (len(bad), bad[:5]))
    sys.exit(1)
print('frame and title line in place (title spans x %d..%d)' % (left, right))
EOF

# The picture area, pixel for pixel against the reference.
convert "$work/shot.png" -crop 638x454+1+13 +repage "$work/area.png"
diff=$(compare -metric AE "$src/tests/fixtures/W01SPHER.whiteblack.png" "$work/area.png" null: 2>&1)
if [ "$diff" != "0" ]; then
  echo "FAIL: the picture area differs from W01SPHER.whiteblack.png in $diff pixels"
  cp "$work/shot.png" "${TMPDIR:-/tmp}/pictures_xterm_fail.png"
  exit 1
fi
echo "picture area equals the reference pixel for pixel"

# Any key ends the prompt; back on the text screen the picture is gone.
xdotool key space
gone=
for _ in $(seq 20); do
  sleep 0.5
  if ! frame_up; then gone=1; break; fi
done
[ -n "$gone" ] || { echo "FAIL: the picture stays after the view"; exit 1; }
echo "picture removed on return to the text screen"

# Leave through item 8 and yes; the program starts a second time.
xdotool key 8
sleep 0.5
xdotool key y
for _ in $(seq 50); do [ -s "$work/exit1" ] && break; sleep 0.1; done
code=$(cat "$work/exit1" 2>/dev/null)
[ "$code" = "0" ] || { echo "FAIL: exit code '${code:-none}'"; exit 1; }

# Each reference picture is the first view of a run (the dots come from a
# random source that starts afresh with the program).
sleep 1
xdotool key c

# The red/green view (item 1) shows the VGA colours themselves. Sixel
# gives colours in percent, so 0xAA comes back as 171 and 0x55 as 84.
sleep 1
xdotool key 1
sleep 1
xdotool key Return
ok=
for _ in $(seq 60); do
  if frame_up; then ok=1; break; fi
  sleep 0.5
done
[ -n "$ok" ] || { echo "FAIL: no viewer frame for the red/green view"; exit 1; }
sleep 3
shot
convert "$work/shot.png" -crop 638x454+1+13 +repage "$work/area.png"
diff=$(compare -fuzz 2% -metric AE "$src/tests/fixtures/W01SPHER.redgreen.png" "$work/area.png" null: 2>&1)
if [ "$diff" != "0" ]; then
  echo "FAIL: the red/green picture area differs from W01SPHER.redgreen.png in $diff pixels"
  cp "$work/shot.png" "${TMPDIR:-/tmp}/pictures_xterm_fail.png"
  exit 1
fi
echo "red/green picture area equals the reference pixel for pixel"

# Leave the second run too.
xdotool key space
sleep 1
xdotool key 8
sleep 0.5
xdotool key y
for _ in $(seq 50); do [ -s "$work/exit2" ] && break; sleep 0.1; done
code=$(cat "$work/exit2" 2>/dev/null)
[ "$code" = "0" ] || { echo "FAIL: exit code '${code:-none}' of the second run"; exit 1; }
echo "PASS: sixel view in xterm"
