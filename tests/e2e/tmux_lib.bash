# Shared steps of the tests that run the real program in a tmux pane: a tmux
# server of its own in a fresh work folder, reading the pane's screen, and
# waiting for a text. A test script sources this file.
# Args of the test script: $1 build folder, $2 source folder. Exit 77 = skipped.
set -u
build=${1:?build folder}
src=${2:-}
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
bin=$(cd "$build" && pwd)/src/parallaxor
[ -x "$bin" ] || { echo "FAIL: $bin is missing"; exit 1; }
export LC_ALL=C.UTF-8

work=$(mktemp -d)
sock=$work/tmux.sock
printf 'set -g status off\nset -g default-terminal xterm-256color\n' >"$work/tmux.conf"
T() { tmux -S "$sock" -f "$work/tmux.conf" "$@"; }
cleanup() { T kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- screen ---"
  T capture-pane -p -t e2e 2>/dev/null
  exit 1
}
screen() { T capture-pane -p -t e2e; }
line() { screen | sed -n "${1}p"; }
# Characters of a row by 1-based column, counted in characters, not bytes.
cols() { local l; l=$(line "$1"); echo "${l:$(($2 - 1)):$(($3 - $2 + 1))}"; }
wait_for() {  # text, seconds
  local end=$((SECONDS + ${2:-5}))
  while ((SECONDS < end)); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "\"$1\" did not appear"
}
wait_gone() {  # text, seconds
  local end=$((SECONDS + ${2:-5}))
  while ((SECONDS < end)); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  fail "\"$1\" did not go away"
}
expect_cols() {  # row, first, last, text
  local got
  got=$(cols "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "row $1 columns $2..$3: got \"$got\", want \"$4\""
}
# F8, y at the main menu: the program ends, and its exit code (written to
# $work/rc by the pane's command) is 0.
exit_with_code_zero() {
  T send-keys -t e2e F8
  wait_for "   Exit selected   "
  T send-keys -t e2e y
  local end=$((SECONDS + 5))
  while [ ! -s "$work/rc" ] && ((SECONDS < end)); do sleep 0.05; done
  [ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit code $(cat "$work/rc" 2>/dev/null), want 0"
}
