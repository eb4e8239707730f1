#!/usr/bin/env bash
# The program's command line as a user meets it: --help and --version without
# a terminal, mistakes that end with one line and exit 2 before the screen is
# touched, DIRECTORY as drive C's start, --terminal over PARALLAXOR_FRONTEND,
# a FILE as its folder, a window asked for where no display is (exit 1 at
# once, while the automatic choice falls back to the terminal), and the hint
# after a run whose views found no pictures.
source "$(dirname "$0")/tmux_lib.bash"

# Runs the program without a terminal; its output in $work/out, $work/err.
run() { "$bin" "$@" </dev/null >"$work/out" 2>"$work/err"; echo $?; }
lines() { wc -l <"$1" | tr -d ' '; }

code=$(run --help)
[ "$code" = 0 ] || fail "--help: exit $code: $(cat "$work/err")"
head -n 1 "$work/out" | grep -qx 'Usage: parallaxor \[--window | --terminal\] \[--samples\] \[DIRECTORY | FILE\]' || fail "--help: $(head -n 2 "$work/out")"
for word in PARALLAXOR_FRONTEND PARALLAXOR_SOUND 'man parallaxor' F1..F8 'parallaxor-stereogram INPUT -o OUTPUT'; do
  grep -qF -- "$word" "$work/out" || fail "--help does not mention $word"
done
grep -q $'\e' "$work/out" && fail "--help wrote escape sequences"
code=$(run -h)
[ "$code" = 0 ] && [ "$(lines "$work/out")" -gt 10 ] || fail "-h: exit $code"
code=$(run --version)
[ "$code" = 0 ] && [ "$(cat "$work/out")" = "parallaxor 1.0" ] || fail "--version: exit $code, '$(cat "$work/out")'"

# Mistakes: one line on standard error, nothing on standard output, exit 2,
# and the missing folder is found before the missing terminal.
touch "$work/plain-file"
while IFS='|' read -r args want; do
  # shellcheck disable=SC2086
  code=$(run $args)
  [ "$code" = 2 ] || fail "$args: exit $code, want 2 ($(cat "$work/err"))"
  [ "$(lines "$work/err")" = 1 ] && grep -qF -- "$want" "$work/err" || fail "$args: '$(cat "$work/err")', want '$want'"
  [ -s "$work/out" ] && fail "$args: wrote to standard output"
done <<LIST
--bogus|parallaxor: unknown option '--bogus'
-v|unknown option '-v'
--window --terminal|cannot be given together
a b|only one DIRECTORY or FILE
$work/none|cannot start in '$work/none': No such file or directory
$work/plain-file/x|Not a directory
LIST

# A window where there is no display: a clear failure at once, exit 1.
for how in "PARALLAXOR_FRONTEND=window $bin" "$bin --window"; do
  start=$SECONDS
  # shellcheck disable=SC2086
  timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY $how </dev/null >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" = 1 ] || fail "$how without a display: exit $code, want 1"
  grep -qF "cannot open a window: there is no display" "$work/err" || fail "$how: '$(cat "$work/err")'"
  ((SECONDS - start < 5)) || fail "$how took $((SECONDS - start)) s to fail"
done

# DIRECTORY: drive C starts there although the program starts elsewhere;
# --terminal wins over PARALLAXOR_FRONTEND=window, and the display named
# cannot be reached (the automatic choice would fall back all the same).
mkdir -p "$work/My Pictures"
cp "$src/tests/fixtures/W01SPHER.RLE" "$work/My Pictures/"
T new-session -d -x 80 -y 25 -s e2e \
  "cd / && DISPLAY=:nowhere PARALLAXOR_FRONTEND=window PARALLAXOR_GRAPHICS=none '$bin' --terminal '$work/My Pictures'; echo \$? >'$work/rc'; sleep 600"
wait_for " Select drive A, B, OR C "
T send-keys -t e2e c
wait_for "Exit to Dos"
T send-keys -t e2e F2
wait_for "W01SPHER.RLE"
screen | grep -qF 'MYPICT~1\*.RLE' || fail "the picker is not in My Pictures"
T send-keys -t e2e Escape
wait_for "Press any key to continue"
T send-keys -t e2e Space
wait_for "Exit to Dos"
exit_with_code_zero
T kill-session -t e2e

# The automatic choice with a display that cannot be reached: the terminal.
rm -f "$work/rc"
T new-session -d -x 80 -y 25 -s e2e \
  "cd '$work' && DISPLAY=:nowhere PARALLAXOR_GRAPHICS=none '$bin' 2>'$work/err'; echo \$? >'$work/rc'; sleep 600"
wait_for " Select drive A, B, OR C "
T send-keys -t e2e c
wait_for "Exit to Dos"
exit_with_code_zero
[ -s "$work/err" ] && fail "the fallback wrote: $(cat "$work/err")"
T kill-session -t e2e

# A picture named (as a file manager opens one): drive C starts in its
# folder. A view in a terminal without pictures says so on the screen, and
# after the run one line says how to see them.
rm -f "$work/rc"
T new-session -d -x 80 -y 25 -s e2e \
  "cd / && PARALLAXOR_GRAPHICS=none '$bin' --terminal '$work/My Pictures/W01SPHER.RLE' 2>'$work/err'; echo \$? >'$work/rc'; sleep 600"
wait_for " Select drive A, B, OR C "
T send-keys -t e2e c
wait_for "Exit to Dos"
T send-keys -t e2e F2
wait_for "W01SPHER.RLE"
screen | grep -qF 'MYPICT~1\*.RLE' || fail "the picker is not in the picture's folder"
T send-keys -t e2e Enter
wait_for "Graphics Hardware not supported"
T send-keys -t e2e Space
wait_for "Exit to Dos"
exit_with_code_zero
[ "$(lines "$work/err")" = 1 ] && grep -qF -- "--window" "$work/err" && grep -qF "sixel or kitty" "$work/err" &&
  grep -qF "parallaxor-stereogram" "$work/err" || fail "the hint after the run: '$(cat "$work/err")'"
echo "command line: ok"
