#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given).
#   scripts/build.sh [--program] [folder]
# --program builds the two programs and what they install, without the
# tests (which need the packages of `setup-debian.sh --tests`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tests=ON
if [ "${1:-}" = --program ]; then
  tests=OFF
  shift
fi
build=${1:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARALLAXOR_TESTS=$tests >/dev/null
cmake --build "$build" -j"$(nproc)"
