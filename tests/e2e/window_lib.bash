# Shared set-up of the window tests: the tools they need, a work folder, a
# clean-up of the program and the X server, and an X server on a display
# number that no other run holds (Xvfb picks it and tells us).
# Expects: $build (the build folder); the caller's extra tools in $window_tools.
# Sets: $bin, $check, $work, $DISPLAY; $app is killed on exit when set.

bin=$build/src/parallaxor
check=$build/tests/window_shot_check
for tool in Xvfb xdotool ${window_tools:-}; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
[ -x "$check" ] || { echo "skip: this build has no window front-end"; exit 77; }

work=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
display=$(head -n1 "$work/displayfd")
[ -n "$display" ] || { echo "skip: Xvfb did not start"; cat "$work/xvfb.log"; exit 77; }
exec 3<&-
export DISPLAY=:$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
