#!/usr/bin/env bash
# Fails when a .cpp file of the tree is named in no CMake file: with explicit
# source lists, such a file (a new test, say) would be silently left out of
# the build.
#   scripts/check-sources.sh [source folder]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
status=0
cmake_files=$(find . -path ./build\* -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) -print)
while IFS= read -r -d '' file; do
  name=$(basename "$file" .cpp)
  # The name as a word: "foo.cpp", "foo" in a foreach list, "dir/foo.cpp".
  if ! grep -qE "(^|[[:space:]/(])${name}(\.cpp)?([[:space:])]|$)" $cmake_files; then
    echo "$file is named in no CMakeLists.txt"
    status=1
  fi
done < <(find src tools tests bench fuzz samples -name '*.cpp' -print0 | sort -z)
if [ "$status" -eq 0 ]; then echo "every source file is built"; fi
exit "$status"
