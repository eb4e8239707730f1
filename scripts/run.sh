#!/usr/bin/env bash
# Sets up, builds and starts the program on the bundled sample pictures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh" --program
exec "$root/build/src/parallaxor" "$root/samples"
