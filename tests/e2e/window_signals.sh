#!/usr/bin/env bash
# The window ends on SIGINT and SIGTERM as the terminal does: exit status 130
# for Ctrl+C (SIGINT), and the signal's own end for SIGTERM (143 in a shell),
# never 0 as when the window is closed.
set -u
build=$1
src=$2
source "$(dirname "$0")/window_lib.bash"

for sig in INT TERM; do
  PARALLAXOR_FRONTEND=window SDL_AUDIODRIVER=dummy PARALLAXOR_DRIVE_C="$work" "$bin" &
  app=$!
  win=$(xdotool search --sync --onlyvisible --name '^Parallaxor$' | head -n 1)
  [ -n "$win" ] || fail "no window titled Parallaxor"
  sleep 0.3
  kill -s "$sig" "$app"
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "the program did not end on SIG$sig"
  wait "$app"
  code=$?
  app=
  want=$([ "$sig" = INT ] && echo 130 || echo 143)
  [ "$code" -eq "$want" ] || fail "SIG$sig: exit status $code, not $want"
done
echo "window signals: ok"
