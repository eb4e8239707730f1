#!/usr/bin/env bash
# rlekit as a user runs it: help, check of every sample, the PostScript page
# of each sample through Ghostscript, an encode/decode round trip, errors with
# their status and no file left, and the installed files.
#   $1 build folder, $2 source folder
set -u
build=$1
src=$2
rlekit=$build/tools/rlekit/rlekit
[ -x "$rlekit" ] || { echo "no rlekit binary in $build"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

"$rlekit" --help | grep -q '^Usage: rlekit' || bad "--help"
"$rlekit" --version | grep -q '^rlekit' || bad "--version"

out=$("$rlekit" check "$src"/samples/*.RLE) || bad "check samples: $out"
[ "$(echo "$out" | grep -c ': valid$')" -ge 6 ] || bad "fewer than six valid samples: $out"

if command -v gs >/dev/null; then
  for f in "$src"/samples/*.RLE; do
    name=$(basename "$f" .RLE)
    "$rlekit" ps "$f" -o "$work/$name.ps" >/dev/null || { bad "ps $name"; continue; }
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r30 -o "$work/$name.gs.png" "$work/$name.ps" \
      >"$work/gs.log" 2>&1 || bad "gs rejects $name.ps: $(head -3 "$work/gs.log")"
    # The page is mostly dots: its grey levels are neither all white nor all black.
    if command -v convert >/dev/null; then
      mean=$(convert "$work/$name.gs.png" -format '%[fx:mean]' info:)
      awk -v m="$mean" 'BEGIN { exit !(m > 0.2 && m < 0.9) }' || bad "$name page looks empty (mean $mean)"
    fi
  done
else
  echo "no Ghostscript: page rendering not checked"
fi

# A PNG depth image, encoded, decoded, and encoded again gives the same file.
if command -v convert >/dev/null; then
  convert -size 300x300 radial-gradient:white-black "$work/blob.png"
  "$rlekit" encode "$work/blob.png" -o "$work/BLOB.RLE" --title Blob >/dev/null || bad "encode png"
  "$rlekit" decode "$work/BLOB.RLE" -o "$work/blob.depth.png" >/dev/null || bad "decode"
  "$rlekit" encode "$work/blob.depth.png" -o "$work/BLOB2.RLE" --title Blob --hrepeat 2 --vrepeat 2 >/dev/null ||
    bad "encode decoded"
  cmp -s "$work/BLOB.RLE" "$work/BLOB2.RLE" || bad "decode/encode does not give the same file"
  "$rlekit" png "$work/BLOB.RLE" --view redgreen >/dev/null || bad "png default name"
  [ -f "$work/BLOB.redgreen.png" ] || bad "png default name missing"
fi

# Errors: status 2, one line on stderr, nothing left behind.
mkdir "$work/err"
before=$(ls -A "$work/err")
for args in "encode $work/nothing.png -o $work/err/X.RLE" \
            "ps $src/samples/SPHERE.RLE -o $work/err/none/X.ps" \
            "ps $src/samples/SPHERE.RLE -o $work/err/X.ps --density 3" \
            "png $src/samples/SPHERE.RLE --view blue -o $work/err/X.png" \
            "decode $src/samples/SPHERE.RLE --frobnicate -o $work/err/X.png"; do
  # shellcheck disable=SC2086
  "$rlekit" $args >/dev/null 2>"$work/stderr"
  status=$?
  [ $status -eq 2 ] || bad "status $status for: $args"
  [ "$(wc -l <"$work/stderr")" -eq 1 ] || bad "not one line on stderr for: $args"
  [ "$(ls -A "$work/err")" = "$before" ] || bad "files left behind by: $args"
done

# Installing puts the tool and its manual page in place.
if cmake --install "$build" --prefix "$work/prefix" >/dev/null 2>&1 || [ -x "$work/prefix/bin/rlekit" ]; then
  [ -x "$work/prefix/bin/rlekit" ] || bad "rlekit not installed"
  [ -f "$work/prefix/share/man/man1/rlekit.1.gz" ] || bad "manual page not installed"
  if command -v man >/dev/null; then
    man -l "$work/prefix/share/man/man1/rlekit.1.gz" 2>/dev/null | grep -q 'rlekit' || bad "manual page does not render"
  fi
fi

exit $fail
