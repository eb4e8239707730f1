#!/usr/bin/env bash
# `cmake --install` into a fresh prefix with a blank in its name: every file
# where it belongs, a valid desktop entry that starts the window on the
# user's own copy of the samples, the .RLE file type, the icon drawn at its
# sizes, and no file that names the build or source tree. Then the installed programs run with both trees out
# of reach (covered by empty folders in a mount namespace of their own):
# --version, --help naming the installed guides, rlekit on the samples, the
# manual page, the program in tmux browsing the samples, and --samples
# copying them into a fresh home.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
for tool in tmux desktop-file-validate man groff; do
  command -v $tool >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix="$work/inst dir"
cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
for f in bin/parallaxor bin/rlekit bin/parallaxor-stereogram share/man/man1/parallaxor.1.gz \
    share/man/man1/rlekit.1.gz share/man/man1/parallaxor-stereogram.1.gz \
    share/parallaxor/samples/SPHERE.RLE share/parallaxor/samples/SQUARES.RLE \
    share/doc/parallaxor/copyright share/doc/parallaxor/changelog.gz share/doc/parallaxor/docs/rlekit.md \
    share/doc/parallaxor/README.md share/doc/parallaxor/docs/stereograms.md \
    share/doc/parallaxor/docs/stereograms/sphere.png \
    share/applications/parallaxor.desktop; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
[ -x "$prefix/bin/parallaxor" ] && [ -x "$prefix/bin/rlekit" ] || fail "the programs are not executable"
[ "$(ls "$prefix/share/parallaxor/samples" | wc -l)" = 9 ] || fail "not the 9 samples"

entry=$prefix/share/applications/parallaxor.desktop
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qxF "Exec=\"$prefix/bin/parallaxor\" --window --samples -- %f" "$entry" || fail "Exec: $(grep Exec "$entry")"
# The .RLE file type is known to a MIME database made from the installed file.
if command -v update-mime-database >/dev/null; then
  mkdir -p "$work/mime/packages"
  cp "$prefix/share/mime/packages/parallaxor.xml" "$work/mime/packages/"
  update-mime-database "$work/mime" >/dev/null 2>&1 || fail "update-mime-database refused parallaxor.xml"
  grep -qx '60:image/x-parallaxor-rle:\*\.RLE:cs' "$work/mime/globs2" || fail "globs2: $(cat "$work/mime/globs2")"
fi
grep -qx 'Categories=Graphics;Viewer;' "$entry" && grep -qx 'Icon=parallaxor' "$entry" || fail "entry: $(cat "$entry")"
for size in 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/parallaxor.png
  [ -f "$icon" ] || fail "no $size x $size icon"
  # A PNG signature, then IHDR with the width and height as 32-bit numbers.
  [ "$(od -An -tx1 -N4 "$icon" | tr -d ' ')" = 89504e47 ] || fail "the $size icon is no PNG"
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
  [ "$dims" = "${size}x$size" ] || fail "the $size icon is $dims"
done
# Every link of the installed guides to another installed file leads to it.
while IFS= read -r -d '' md; do
  while IFS= read -r link; do
    case $link in http*|\#*|mailto:*) continue ;; esac
    target=${link%%#*}
    [ -e "$(dirname "$md")/$target" ] || fail "${md#"$prefix"/}: the link to $link leads nowhere"
  done < <(grep -oE '\]\([^)]+\)' "$md" | sed -E 's/^\]\((.*)\)$/\1/')
done < <(find "$prefix/share/doc/parallaxor" -name '*.md' -print0)
for page in parallaxor rlekit parallaxor-stereogram; do
  out=$(zcat "$prefix/share/man/man1/$page.1.gz" | groff -ww -man -z 2>&1) || fail "groff on $page.1"
  [ -z "$out" ] || fail "$page.1: $out"
done
grep -rlF -e "$build" -e "$src" "$prefix" && fail "installed files name the build or source tree"

# The run with the trees hidden, as its own script outside them.
cat >"$work/installed_run.sh" <<'RUN'
set -u
prefix=$1 work=$2
fail() { echo "FAIL (installed): $*"; tmux -S "$work/sock" capture-pane -p -t e2e 2>/dev/null; exit 1; }
[ "$("$prefix/bin/parallaxor" --version </dev/null)" = "parallaxor 1.0" ] || fail "--version"
"$prefix/bin/parallaxor" --help </dev/null | grep -qxF "Guides: $prefix/share/doc/parallaxor" || fail "--help names no guides"
"$prefix/bin/rlekit" check "$prefix"/share/parallaxor/samples/*.RLE >"$work/check" || fail "rlekit check: $(cat "$work/check")"
[ "$(grep -c ': valid$' "$work/check")" = 7 ] || fail "rlekit check: $(cat "$work/check")"
[ "$(MANPATH="$prefix/share/man" man -w parallaxor)" = "$prefix/share/man/man1/parallaxor.1.gz" ] || fail "man -w"
# A new user's first stereogram of a model and of a word, the module found
# beside the installed program.
(cd "$work" && "$prefix/bin/parallaxor-stereogram" "$prefix/share/parallaxor/samples/KNOT.stl" -o knot.png) >"$work/knot.out" ||
  fail "parallaxor-stereogram KNOT.stl: $(cat "$work/knot.out")"
grep -q 'from a model' "$work/knot.out" || fail "the summary of the model: $(cat "$work/knot.out")"
"$prefix/bin/parallaxor-stereogram" --text "Hi" -o "$work/hi.png" --quiet || fail "parallaxor-stereogram --text"
# A colour PNG as the depth and as a texture, and the depth saved: the PNG
# and JPEG support, a module too, found beside the program; the saved 16-bit
# depth read back by the command's own reader.
icon=$prefix/share/icons/hicolor/64x64/apps/parallaxor.png
"$prefix/bin/parallaxor-stereogram" "$icon" --texture "$icon" --save-depth "$work/icon-depth.png" \
  -o "$work/icon.png" --size 200x100 --quiet || fail "parallaxor-stereogram with a colour PNG"
"$prefix/bin/parallaxor-stereogram" "$work/icon-depth.png" -o "$work/again.png" --size 200x100 --quiet ||
  fail "parallaxor-stereogram on the saved depth"
T() { tmux -S "$work/sock" -f /dev/null "$@"; }
wait_for() {
  local end=$((SECONDS + 5))
  while ((SECONDS < end)); do T capture-pane -p -t e2e | grep -qF -- "$1" && return 0; sleep 0.05; done
  fail "\"$1\" did not appear"
}
# The program started in tmux with the command given, then: drive C, the
# picker (waiting for each name given), Esc, and the way out; its exit code
# must be 0. what names the run in messages.
walk_picker() {
  local what=$1 command=$2 name
  shift 2
  rm -f "$work/rc"
  # A tmux server that dies as it starts (seen once beside a loaded full
  # suite: "server exited unexpectedly") is started again; the program has
  # not run yet then.
  local try
  for try in 1 2 3; do
    T new-session -d -x 80 -y 25 -s e2e "$command; echo \$? >'$work/rc'; sleep 60" && break
    sleep 0.5
  done
  wait_for " Select drive A, B, OR C "
  T send-keys -t e2e c
  wait_for "Exit to Dos"
  T send-keys -t e2e F2
  for name in "$@"; do wait_for "$name"; done
  T send-keys -t e2e Escape
  wait_for "Press any key"
  T send-keys -t e2e Space
  wait_for "Exit to Dos"
  T send-keys -t e2e F8
  wait_for "Exit selected"
  T send-keys -t e2e y
  for _ in $(seq 50); do [ -s "$work/rc" ] && break; sleep 0.1; done
  T kill-server
  [ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "$what: exit code $(cat "$work/rc" 2>/dev/null)"
}
walk_picker "the samples" "cd / && TERM=xterm-256color PARALLAXOR_GRAPHICS=none \
  '$prefix/bin/parallaxor' --terminal '$prefix/share/parallaxor/samples'" \
  SPHERE.RLE PYRAMID.RLE TORUS.RLE RAMP.RLE LETTERS.RLE WAVES.RLE SQUARES.RLE

# --samples, as the desktop entry starts it: a copy in the data folder.
walk_picker "--samples" "cd / && HOME='$work/home' XDG_DATA_HOME= TERM=xterm-256color \
  PARALLAXOR_GRAPHICS=none '$prefix/bin/parallaxor' --terminal --samples" SQUARES.RLE
cmp -s <(ls "$work/home/.local/share/parallaxor/samples") <(ls "$prefix/share/parallaxor/samples") ||
  fail "the copy holds: $(ls -A "$work/home/.local/share/parallaxor/samples" 2>&1)"
RUN
export LC_ALL=C.UTF-8
if unshare -m true 2>/dev/null; then
  # Both trees empty once covered: a build folder inside the source folder
  # is gone with it.
  unshare -m bash -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" &&
    [ -z "$(ls -A "$1" 2>/dev/null)" ] && [ -z "$(ls -A "$2")" ] &&
    shift 2 && exec bash "$@"' _ "$build" "$src" "$work/installed_run.sh" "$prefix" "$work" || exit 1
else
  echo "note: no mount namespace here; the installed programs ran with the trees in place"
  bash "$work/installed_run.sh" "$prefix" "$work" || exit 1
fi
echo "installed tree: ok"
