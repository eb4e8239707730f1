# Shared steps of the picture tests: a terminal that shows pictures runs the
# real program under Xvfb; its views must appear at the top left, pixel for
# pixel. A test script sets these, sources this file, calls
# pictures_start_x, starts its terminal (running "$pictures_program" as its
# command) and then calls pictures_check_views:
#   pictures_name        short name for messages and the failure screenshot
#   pictures_class       the terminal window's X class
#   pictures_background  the terminal's own background colour, #RRGGBB
#   pictures_fuzz        colour tolerance of the red/green comparison
#   pictures_log         a log file to show on failure (may be empty)
# Args of the test script: $1 build folder, $2 source folder. Exit 77 = skipped.
set -u
build=$(cd "${1:?build folder}" && pwd)
src=$(cd "${2:?source folder}" && pwd)
bin=$build/src/parallaxor

for tool in Xvfb xdotool import convert compare python3; do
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

# The terminal's command: the program twice, each run's exit code kept, so
# that both reference views can be the first picture of a run.
pictures_program="cd '$work' && '$bin'; echo \$? > '$work/exit1'; '$bin'; echo \$? > '$work/exit2'"

pictures_fail() {
  echo "FAIL: $*"
  [ -n "${pictures_log:-}" ] && tail -n 20 "$pictures_log"
  cp "$work/shot.png" "${TMPDIR:-/tmp}/pictures_${pictures_name}_fail.png" 2>/dev/null &&
    echo "screenshot: ${TMPDIR:-/tmp}/pictures_${pictures_name}_fail.png"
  exit 1
}

# An X server on a free display number.
pictures_start_x() {
  exec 3<> "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
  local display
  display=$(head -n1 "$work/displayfd")
  [ -n "$display" ] || { echo "SKIP: Xvfb did not start"; cat "$work/xvfb.log"; exit 77; }
  export DISPLAY=:$display
}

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
wait_for_frame() {
  for _ in $(seq 60); do
    frame_up && return 0
    sleep 0.5
  done
  return 1
}
# Compares the picture area with a reference view; $2 is the colour fuzz.
picture_area_is() {
  convert "$work/shot.png" -crop 638x454+1+13 +repage "$work/area.png"
  local diff
  diff=$(compare -fuzz "$2" -metric AE "$src/tests/fixtures/$1" "$work/area.png" null: 2>&1)
  [ "$diff" = "0" ] || pictures_fail "the picture area differs from $1 in $diff pixels"
  echo "picture area equals $1 pixel for pixel"
}
leave_run() {
  xdotool key 8
  sleep 0.5
  xdotool key y
  for _ in $(seq 50); do [ -s "$work/$1" ] && break; sleep 0.1; done
  local code
  code=$(cat "$work/$1" 2>/dev/null)
  [ "$code" = "0" ] || pictures_fail "exit code '${code:-none}' of $1"
}

# The frame and the title line where the framebuffer has them.
check_frame_and_title() {
  convert "$work/shot.png" -crop 640x480+0+0 +repage rgb:"$work/screen.rgb"
  python3 - "$work/screen.rgb" <<'EOF' || pictures_fail "frame or title line"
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
# above row 2 or between it and the frame.
title = [(x, y) for y in range(2, 10) for x in range(W) if px(x, y) == white]
if len(title) < 100: bad.append(('title too faint', len(title), 0))
left = right = 0
if title:
    xs = [x for x, _ in title]
    left, right = min(xs), max(xs)
    if abs((left + right) / 2 - 319.5) > 8: bad.append(('title not centred', left, right))
for y in (0, 1, 10, 11):
    for x in range(W):
        if px(x, y) == white: bad.append(('outside the title', x, y))
if bad:
    print('%d pixels wrong, first: %s' % (len(bad), bad[:5]))
    sys.exit(1)
print('frame and title line in place (title spans x %d..%d)' % (left, right))
EOF
}

pictures_check_views() {
  # Keys from xdotool go to the window with the input focus; without a
  # window manager that has to be set by hand.
  local win=
  for _ in $(seq 100); do
    win=$(xdotool search --class "$pictures_class" 2>/dev/null | tail -n1)
    [ -n "$win" ] && break
    sleep 0.2
  done
  [ -n "$win" ] || pictures_fail "no $pictures_name window"
  xdotool windowfocus "$win" 2>/dev/null

  # Wait for the text screen (the terminal's background gives way).
  local up=
  for _ in $(seq 150); do
    if shot && [ "$(hex_at 320 100)" != "$pictures_background" ]; then up=1; break; fi
    sleep 0.2
  done
  [ -n "$up" ] || pictures_fail "the program's text screen did not appear"

  # A white/black view (item 2): frame, title line and picture area.
  sleep 0.5
  xdotool key c
  sleep 1
  xdotool key 2
  sleep 1
  xdotool key Return
  wait_for_frame || pictures_fail "no viewer frame on the screen"
  sleep 3  # the picture draws line by line; let the last lines arrive
  shot
  check_frame_and_title
  picture_area_is W01SPHER.whiteblack.png 0

  # Any key ends the prompt; back on the text screen the picture is gone.
  xdotool key space
  local gone=
  for _ in $(seq 20); do
    sleep 0.5
    if ! frame_up; then gone=1; break; fi
  done
  [ -n "$gone" ] || pictures_fail "the picture stays after the view"
  echo "picture removed on return to the text screen"
  leave_run exit1

  # The second run starts afresh: its red/green view (item 1) is again the
  # first picture of a run, and shows the VGA colours themselves.
  sleep 1
  xdotool key c
  sleep 1
  xdotool key 1
  sleep 1
  xdotool key Return
  wait_for_frame || pictures_fail "no viewer frame for the red/green view"
  sleep 3
  shot
  picture_area_is W01SPHER.redgreen.png "$pictures_fuzz"
  xdotool key space
  sleep 1
  leave_run exit2
  echo "PASS: $pictures_name view"
}
