#!/usr/bin/env bash
# The program in its own window under Xvfb: keys sent with xdotool, window
# screenshots compared with the text screen and with the reference view.
set -u
build=$1
src=$2
window_tools="import"
source "$(dirname "$0")/window_lib.bash"

cp "$src/tests/fixtures/W01SPHER.RLE" "$work/"
cd "$work"
PARALLAXOR_FRONTEND=window SDL_AUDIODRIVER=dummy PARALLAXOR_DRIVE_C="$work" "$bin" &
app=$!

win=$(xdotool search --sync --onlyvisible --name '^Parallaxor$' | head -n 1)
[ -n "$win" ] || fail "no window titled Parallaxor"
xdotool windowfocus --sync "$win" 2>/dev/null || true

shot() { sleep 0.6; import -window "$win" "$work/$1.png"; }
key() { xdotool key --window "$win" --delay 60 "$@"; }

key c
shot menu
# Row 23: the title line, white on blue in a field of blue full blocks.
"$check" text "$work/menu.png" 23 23 31 " Parallaxor Stereogram Creator 1.0 " 219 17 || fail "title line"
# The bar on item 1 (row 9) is red, the other items and the box blue.
"$check" colour "$work/menu.png" 54 9 AA0000 || fail "menu bar colour"
"$check" colour "$work/menu.png" 54 10 0000AA || fail "menu item colour"

key Down
shot moved
"$check" colour "$work/moved.png" 54 10 AA0000 || fail "bar after Down"
"$check" colour "$work/moved.png" 54 9 0000AA || fail "item 1 after Down"

# A white/black view of the sphere, compared with the reference picture.
key F2
sleep 0.5
key Return
sleep 3
shot view
"$check" picture "$work/view.png" "$src/tests/fixtures/W01SPHER.whiteblack.png" || fail "picture area"
key space
sleep 0.5

key F8 y
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then fail "the program did not end after F8, y"; fi
wait "$app"
code=$?
app=
[ "$code" -eq 0 ] || fail "exit code $code"
[ -n "${PX_KEEP_SHOTS:-}" ] && cp "$work"/*.png "$PX_KEEP_SHOTS"/
echo "window end-to-end: ok"
