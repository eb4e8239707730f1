#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Run as root (or through sudo). Safe to run again.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config git
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # pictures in the terminal (sixel encoding) and its independent decoder
  libsixel-dev libsixel-bin
  # PNG reading and writing for rlekit and the test pictures
  libpng-dev
  # JPEG depth maps and textures, PDF pages, and poppler to read pages back
  libjpeg62-turbo-dev libturbojpeg0-dev libcairo2-dev poppler-utils
  # the window front-end
  libsdl2-dev
  # console fonts converted into the 8 x 8 and 8 x 16 screen fonts at build time
  console-setup-linux zlib1g-dev
  # end-to-end tests: a terminal multiplexer, an X server, a sixel-capable
  # xterm, a key sender, screenshots, and Ghostscript for the PostScript
  tmux xvfb xterm xdotool x11-apps imagemagick ghostscript python3
  # a terminal with kitty's graphics protocol, for the kitty picture test,
  # and the software OpenGL it needs under Xvfb
  kitty libgl1 libgl1-mesa-dri
  # fuzzing and sanitizers
  clang libclang-rt-14-dev valgrind ninja-build
)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
