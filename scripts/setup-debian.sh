#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, in two steps:
#   scripts/setup-debian.sh           building and running the programs
#   scripts/setup-debian.sh --tests   that, and the tests, benchmarks,
#                                     hardening checks and the package test
# Run as root (or through sudo). Safe to run again.
set -euo pipefail

build_packages=(
  # compilers and the build
  build-essential cmake pkg-config git
  # pictures in the terminal (sixel encoding); PNG for rlekit and the kitty
  # pictures; the compressed console fonts
  libsixel-dev libpng-dev zlib1g-dev
  # the stereograms' checksums (CRC-32 and Adler-32)
  libdeflate-dev
  # JPEG depth maps and textures in rlekit (libjpeg-turbo)
  libjpeg62-turbo-dev libturbojpeg0-dev
  # Helvetica's glyph widths for the PDF pages' caption, read at build time
  # from the metrics of its metric twin, Nimbus Sans
  fonts-urw-base35
  # textures scaled to the stereogram's strip (pixman's resampling filters)
  libpixman-1-dev
  # the orientation cameras record in a JPEG (EXIF), for depth maps and textures
  libexif-dev
  # the window front-end
  libsdl2-dev
  # depth from words (Pango on Cairo, fonts through fontconfig) and its
  # default font, and from 3D models (Assimp)
  libpango1.0-dev fonts-dejavu-core libassimp-dev
  # animated stereograms: GIF (giflib), WebP (libwebp), WebM and MP4 video
  # and depth videos (FFmpeg's libraries)
  libgif-dev libwebp-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  # console fonts converted into the 8 x 8 and 8 x 16 screen fonts at build time
  console-setup-linux
)
test_packages=(
  # unit and program tests, benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # a yardstick for the stereogram's speed targets (pamstereogram)
  netpbm
  # libsixel's decoder checks the sixel output
  libsixel-bin
  # end-to-end tests: a terminal multiplexer, an X server, a sixel-capable
  # xterm, a key sender, screenshots, and Ghostscript for the PostScript
  tmux xvfb xterm xdotool x11-apps imagemagick ghostscript python3
  # reading the PDF pages back (pdfinfo, pdfimages, pdftotext) and
  # checking their structure (qpdf)
  poppler-utils qpdf
  # ffprobe reads the animation tests' WebM and MP4 files back
  ffmpeg
  # a terminal with kitty's graphics protocol, for the kitty picture test,
  # and the software OpenGL it needs under Xvfb
  kitty libgl1 libgl1-mesa-dri
  # fuzzing and sanitizers
  clang libclang-rt-14-dev valgrind ninja-build
  # the manual pages, the desktop entry and the Debian package: checking
  # them, and the file type tool CPack needs to find the libraries
  groff man-db desktop-file-utils lintian file
  # the .RLE file type: building a MIME database from it (update-mime-database)
  shared-mime-info
)

case "${1:-}" in
  "") packages=("${build_packages[@]}") ;;
  --tests) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
