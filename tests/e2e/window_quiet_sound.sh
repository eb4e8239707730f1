#!/usr/bin/env bash
# The window's speaker: on a machine without a sound card the beep at the
# drive prompt leaves the terminal silent (no "ALSA lib" lines); with SDL's
# dummy sound device, the device is opened only at the first tone, and never
# with PARALLAXOR_SOUND=off.
set -u
build=$1
source "$(dirname "$0")/window_lib.bash"
cd "$work"

# SDL plays an open sound device from a thread of this name.
audio_threads() { cat /proc/"$app"/task/*/comm 2>/dev/null | grep -c '^SDLAudio'; }

# One run: A at the drive prompt (no drive A: a beep), then C and exit.
# $1: the PARALLAXOR_SOUND value, $2: SDL's sound driver (empty: its own
# choice). ALSA_CARD names a card that no machine has, so ALSA fails even
# where there is a sound card.
run() {
  ALSA_CARD=px-no-such-card PARALLAXOR_SOUND=$1 SDL_AUDIODRIVER=$2 "$bin" --window 2>"$work/err" &
  app=$!
  win=$(xdotool search --sync --onlyvisible --name '^Parallaxor$' | head -n 1)
  [ -n "$win" ] || fail "no window"
  sleep 0.3
  [ "$(audio_threads)" = 0 ] || fail "the sound device was opened before any tone"
  xdotool key --window "$win" a
  sleep 1.5
  opened=$(audio_threads)
  xdotool key --window "$win" space
  sleep 0.3
  xdotool key --window "$win" --delay 100 c F8 y
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "the program did not end"
  wait "$app"
  code=$?
  app=
  [ "$code" = 0 ] || fail "exit code $code"
  [ -s "$work/err" ] && fail "PARALLAXOR_SOUND=$1: the terminal got: $(head -n 3 "$work/err")"
}

run on ""
run on alsa
[ "$opened" = 0 ] || fail "a sound device opened although ALSA has no card"
run on dummy
[ "$opened" = 1 ] || fail "the beep did not open the sound device"
run off dummy
[ "$opened" = 0 ] || fail "PARALLAXOR_SOUND=off still opened the sound device"
echo "window sound: ok"
