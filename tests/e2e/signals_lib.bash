# Shared by the tests/e2e/signals_*.sh and hostile_*.sh scripts: the program in
# a private tmux server, started through signals_runner.py, and checks of the
# terminal it leaves behind. Source it with the build and source folders set:
#   build=$1 src=$2; . "$src/tests/e2e/signals_lib.bash"
# Exits 77 (skip) when tmux or python3 is missing.

for tool in tmux python3 stty; do
  command -v $tool >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
build=$(cd "$build" && pwd)
src=$(cd "$src" && pwd)
bin=$build/src/parallaxor
[ -x "$bin" ] || { echo "FAIL: no program at $bin"; exit 1; }

work=$(mktemp -d)
sock_base=px-e2e-$$-$RANDOM
sock=$sock_base-0
run=0

cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null
  chmod -R u+rwX "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -n "${pane_dump:-}" ] || dump_pane; exit 1; }
dump_pane() {
  pane_dump=1
  echo "--- pane:"; tmux -L "$sock" capture-pane -p -t px 2>/dev/null | sed 's/^/| /'
  [ -f "$res/status" ] && echo "--- status: $(cat "$res/status")"
}

# start_program DRIVE_DIR: a fresh tmux server with the program running on
# drive C: = DRIVE_DIR; sets res (the runner's result folder) and pid. A
# shell command in $before_start (such as "ulimit -f 100") runs first.
start_program() {
  local drive=$1
  tmux -L "$sock" kill-server 2>/dev/null
  run=$((run + 1))
  # A fresh server name each time: an old server may still be on its way out.
  sock=$sock_base-$run
  res=$work/run$run
  mkdir -p "$res"
  tmux -L "$sock" -f /dev/null new-session -d -s px -x 100 -y 30 \
    "cd '$drive' && ${before_start:-:} && exec env PARALLAXOR_FRONTEND=terminal PARALLAXOR_GRAPHICS=none PARALLAXOR_DRIVE_C='$drive' \
       python3 '$src/tests/e2e/signals_runner.py' '$res' '$bin'"
  wait_file pid 10 || fail "the program did not start"
  pid=$(cat "$res/pid")
  pane_dump=
}

# wait_file NAME SECONDS: until the runner has written NAME.
wait_file() {
  local i
  for i in $(seq $(($2 * 20))); do
    [ -f "$res/$1" ] && return 0
    sleep 0.05
  done
  return 1
}

pane() { tmux -L "$sock" capture-pane -p -t px; }

# wait_text TEXT SECONDS: until the pane shows TEXT.
wait_text() {
  local i
  for i in $(seq $(($2 * 10))); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}

keys() { tmux -L "$sock" send-keys -t px "$@"; }

# tmux's view of the pane: "alternate_on cursor_flag".
screen_state() { tmux -L "$sock" display -p -t px '#{alternate_on} #{cursor_flag}'; }

# check_given_back WHAT [SECONDS]: the program has ended and left the terminal as it
# found it: the same stty settings, the normal screen, a visible cursor.
check_given_back() {
  wait_file status "${2:-15}" || fail "$1: the program did not end"
  [ "$(cat "$res/after")" = "$(cat "$res/before")" ] ||
    fail "$1: stty settings not restored: before $(cat "$res/before"), after $(cat "$res/after")"
  local state
  state=$(screen_state)
  [ "${state% *}" = 0 ] || fail "$1: the alternate screen is still on"
  [ "${state#* }" = 1 ] || fail "$1: the cursor is still hidden"
}

# expect_status WHAT TEXT: how the program ended, e.g. "signal 15" or "exit 130".
expect_status() {
  [ "$(cat "$res/status")" = "$2" ] || fail "$1: ended with $(cat "$res/status"), expected $2"
}

# The status a signal gives: SIGINT is caught and ends the program normally
# with 130; the others end it by the signal itself, after the terminal is
# given back.
status_for() {
  case $1 in
    INT) echo "exit 130" ;;
    *) echo "signal $(kill -l "$1")" ;;
  esac
}

# From the drive prompt to the main menu on drive C. $1: what the failure
# messages start with (empty: nothing).
to_menu() {
  wait_text "Select drive" 10 || fail "${1:+$1: }no drive prompt"
  keys c
  wait_text "Exit to Dos" 10 || fail "${1:+$1: }no main menu"
}

# From the main menu, F3 on SLOW.RLE: its PostScript file starts. $1 as above.
print_slow_picture() {
  keys F3
  wait_text "SLOW.RLE" 10 || fail "${1:+$1: }the picker did not list the picture"
  keys Enter
}

# Writes a valid picture of about 450,000 hand-overs (H 1, V 222, runs of
# 223 samples) to $1: far more rows than a page holds, so writing its
# PostScript file runs for a few seconds after its first rows are out.
make_slow_picture() {
  python3 - "$1" <<'PY'
import sys
body = bytearray()
for i in range(4000):
    body += bytes([33 + (i * 7) % 64, 255])
    if i % 39 == 38:
        body += b"\r\n"
data = b"Slow picture\r\n" + bytes([33 + 1, 33 + 222]) + b"\r\n" + bytes(body)
s = sum(b - 33 for b in data if b > 33) % 64
assert s != 0
open(sys.argv[1], "wb").write(data + bytes([33 + s]) + b"\r\n")
PY
}
