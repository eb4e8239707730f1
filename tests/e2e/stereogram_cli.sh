#!/usr/bin/env bash
# parallaxor-stereogram as a user runs it: help and version, a picture of
# every sample in the same bytes as `rlekit stereogram` makes, its pages
# rendered by Ghostscript, and errors with one line, their status and no file
# left behind, an interrupted animation too.
#   $1 build folder, $2 source folder
set -u
build=$1
src=$2
cmd=$build/tools/parallaxor-stereogram/parallaxor-stereogram
rlekit=$build/tools/rlekit/rlekit
[ -x "$cmd" ] || { echo "no parallaxor-stereogram binary in $build"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

"$cmd" --help | grep -q '^Usage: parallaxor-stereogram INPUT -o OUTPUT' || bad "--help"
[ "$("$cmd" --version)" = "parallaxor-stereogram (Parallaxor) 1.0" ] || bad "--version: $("$cmd" --version)"

for f in "$src"/samples/*.RLE; do
  name=$(basename "$f" .RLE)
  out=$("$cmd" "$f" -o "$work/$name.png" --dpi 100 --seed 3) || { bad "$name: $out"; continue; }
  case $out in "$work/$name.png: "*" dots "*" for a screen at 100 DPI, "*", seed 3") ;; *) bad "$name summary: $out" ;; esac
  "$rlekit" stereogram "$f" -o "$work/$name.rlekit.png" --dpi 100 --seed 3 --quiet || bad "rlekit stereogram $name"
  cmp -s "$work/$name.png" "$work/$name.rlekit.png" || bad "$name: the two names make different pictures"
done

if command -v gs >/dev/null; then
  for kind in pdf ps; do
    "$cmd" "$src/samples/TORUS.RLE" -o "$work/torus.$kind" --paper a5 --dpi 100 --title Torus --quiet ||
      bad "$kind page"
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r20 -o "$work/torus.$kind.png" "$work/torus.$kind" \
      >"$work/gs.log" 2>&1 || bad "gs rejects the $kind page: $(head -3 "$work/gs.log")"
  done
fi

mkdir "$work/err"
cp "$src/samples/SPHERE.RLE" "$work/err/S.RLE"
before=$(ls -A "$work/err")
while IFS='|' read -r status args; do
  # shellcheck disable=SC2086
  (cd "$work/err" && "$cmd" $args >"$work/stdout" 2>"$work/stderr")
  got=$?
  [ "$got" -eq "$status" ] || bad "status $got, not $status, for: $args"
  [ "$(wc -l <"$work/stderr")" -eq 1 ] || bad "not one line on stderr for: $args: $(cat "$work/stderr")"
  grep -q '^parallaxor-stereogram: ' "$work/stderr" || bad "the line does not name the command: $args"
  [ -s "$work/stdout" ] && bad "standard output for: $args"
  [ "$(ls -A "$work/err")" = "$before" ] || bad "files left behind by: $args"
done <<'CASES'
2|S.RLE -o X.png --frobnicate
2|S.RLE
2|NONE.png -o X.png
2|S.RLE -o X.tif
2|S.RLE -o X.png --size 300x100 --dpi 300
2|S.RLE -o S.RLE
2|S.RLE -o none/X.png
CASES
printf 'broken' >"$work/err/B.RLE"
"$cmd" "$work/err/B.RLE" -o "$work/err/X.png" 2>/dev/null
[ $? -eq 1 ] || bad "an invalid .RLE picture does not give status 1"
[ -e "$work/err/X.png" ] && bad "an invalid picture left a file"

# Without the PNG and JPEG support (a module of its own), the usual depth
# maps, a plain grey PNG and a PGM, still make the same pictures; a texture,
# which needs the module, is refused in one line and leaves nothing.
mkdir "$work/nomod" "$work/nomod/modules"
"$cmd" "$src/samples/SPHERE.RLE" --save-depth "$work/nomod/depth.png" --quiet || bad "--save-depth"
printf 'P5 4 2 255\n\0\100\200\377\377\200\100\0' >"$work/nomod/depth.pgm"
picture=(--size 400x200 --dpi 100 --seed 3 --quiet)
for map in depth.png depth.pgm; do
  "$cmd" "$work/nomod/$map" -o "$work/nomod/with.png" "${picture[@]}" || bad "$map with the module"
  PARALLAXOR_MODULE_DIR=$work/nomod/modules "$cmd" "$work/nomod/$map" -o "$work/nomod/without.png" "${picture[@]}" ||
    bad "$map without the module"
  cmp -s "$work/nomod/with.png" "$work/nomod/without.png" || bad "$map: not the same picture without the module"
done
rm "$work/nomod/with.png" "$work/nomod/without.png"
PARALLAXOR_MODULE_DIR=$work/nomod/modules "$cmd" "$work/nomod/depth.png" -o "$work/nomod/t.png" \
  --texture "$work/nomod/depth.png" 2>"$work/stderr"
[ $? -eq 2 ] || bad "a texture without the module does not give status 2"
grep -qx "parallaxor-stereogram: cannot load the PNG and JPEG support: .*parallaxor-pictures.so.*" "$work/stderr" ||
  bad "a texture without the module: $(cat "$work/stderr")"
[ -e "$work/nomod/t.png" ] && bad "a texture without the module left a file"

# Ctrl+C part way through an animation leaves no file and no temporary one:
# a model turning in many large frames takes seconds, and is stopped after
# its first frames.
mkdir "$work/anim"
# (A background job of a script ignores SIGINT; the command gets it back.)
python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
  "$cmd" "$src/samples/KNOT.stl" --turntable 2000 -o "$work/anim/knot.gif" --size 2400x1600 --dpi 150 \
  --threads 2 --quiet 2>"$work/anim.err" &
pid=$!
sleep 1.5
kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" -eq 130 ] || bad "an interrupted animation ended with status $status, not by the signal"
[ -z "$(ls -A "$work/anim")" ] || bad "an interrupted animation left: $(ls -A "$work/anim")"
exit $fail
