#!/usr/bin/env bash
# Fails when an #include runs up the graph of the program's folders:
#   platform <- tui <- program <- shell <- imaging <- app <- parallaxor
#   app + the headless front-end <- rlekit; stereo stands alone (it includes
#   nothing of the program) and only rlekit uses it; scenes stands alone too.
# Each folder may include its own headers and those of the folders below it;
# none includes the tests' doubles (support/, under tests/).
#   scripts/check-includes.sh [source folder]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# The folders a file in each folder may include from.
declare -A allowed=(
  [src/platform]="platform"
  [src/tui]="platform tui"
  [src/program]="platform tui program"
  [src/shell]="platform tui program shell"
  [src/imaging]="platform tui program shell imaging"
  [src/app]="platform tui program shell imaging app"
  [src/stereo]="stereo"
  [src/scenes]="scenes"
  [src/files]="files"
  [src/rle]="files rle"
  [src/image_input]="files stereo image_input"
  [src/animation]="files stereo image_input animation"
  [tools/parallaxor-stereogram]="stereo files rle image_input scenes animation parallaxor-stereogram"
  [tools/rlekit]="platform tui program shell imaging app stereo files rle image_input parallaxor-stereogram rlekit"
)
# The program's own top folders, as an include names them, and the tests'
# support/, which no folder of the product may include.
known="platform tui program shell imaging app stereo scenes files rle image_input animation parallaxor-stereogram rlekit support"

status=0
check() {  # file, allowed folders
  local file=$1 ok=$2 line target top
  while IFS= read -r line; do
    target=${line#*\"}
    target=${target%%\"*}
    top=${target%%/*}
    [ "$top" = "$target" ] && continue  # a header beside the file
    case " $known " in *" $top "*) ;; *) continue ;; esac
    case " $ok " in
      *" $top "*) ;;
      *) echo "$file includes \"$target\": $top/ is not below ${file%/*}/ (allowed: $ok)"; status=1 ;;
    esac
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
}

for dir in "${!allowed[@]}"; do
  [ -d "$dir" ] || continue
  # The front-ends belong to platform/, a sub-library of stereo to stereo/.
  while IFS= read -r -d '' file; do
    check "$file" "${allowed[$dir]}"
  done < <(find "$dir" \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
done
# The programs' main files sit above everything but rlekit and stereo.
for file in src/main.cpp src/command_line.h src/command_line.cpp; do
  check "$file" "platform tui program shell imaging app"
done

# The generator and its page writers show their public headers (in their
# include/ folders) to the rest of the tree; their other headers are
# internals, for their own files, the tests and the fuzz targets only.
while IFS= read -r -d '' file; do
  case $file in src/stereo/*|tests/*|fuzz/*) continue ;; esac
  while IFS= read -r target; do
    case $target in
      stereo/pages/*) public=src/stereo/pages/include/$target inner=src/stereo/pages/${target#stereo/pages/} ;;
      stereo/*) public=src/stereo/include/$target inner=src/stereo/${target#stereo/} ;;
      *) continue ;;
    esac
    if [ ! -f "$public" ] && [ -f "$inner" ]; then
      echo "$file includes \"$target\": an internal header of the generator"
      status=1
    fi
  done < <(grep -hoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"stereo/[^"]+"' "$file" | sed -E 's/.*"(.*)"/\1/')
done < <(find src tools bench fuzz samples \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "$status" -eq 0 ]; then echo "includes run down the graph"; fi
exit "$status"
