#!/usr/bin/env bash
# The Debian package as a user gets it: `cpack -G DEB` makes
# parallaxor_<version>_<arch>.deb with its library dependencies and without
# maintainer scripts; lintian finds no error and no missing hardening;
# `dpkg -i` installs it, the installed programs, manual pages and desktop
# entry work (its command, run as a normal user and as root, writes only
# into their own copies of the samples), and `dpkg -r` takes it all away
# again. It installs into the system, so it runs only as
# root, and only where no parallaxor is installed (which it would replace);
# otherwise it is skipped. The machine is left as it was.
set -u
build=$(cd "$1" && pwd)
if [ "$(id -u)" != 0 ]; then
  echo "skip: the package test installs into the system with dpkg and must run as root"
  exit 77
fi
for tool in dpkg dpkg-deb cpack lintian desktop-file-validate man flock; do
  command -v $tool >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
installed=
cleanup() {
  tmux -S "$work/tmux.sock" kill-server 2>/dev/null
  [ -n "$installed" ] && dpkg --purge parallaxor >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# dpkg waits for no one: retry while another dpkg or apt holds its lock.
dpkg_locked() {
  local out end=$((SECONDS + 300))
  while :; do
    out=$(dpkg "$@" 2>&1) && { printf '%s\n' "$out"; return 0; }
    if ! grep -qi 'lock' <<<"$out" || ((SECONDS > end)); then printf '%s\n' "$out"; return 1; fi
    sleep 2
  done
}

# One package test at a time on this machine (other builds may run theirs).
exec 9>/var/lock/parallaxor-package-test.lock
flock -w 600 9 || fail "another package test held the lock for 10 minutes"

if dpkg-query -W -f='${db:Status-Status}' parallaxor 2>/dev/null | grep -qv '^not-installed$'; then
  echo "skip: a parallaxor package is already installed; this test does not replace it"
  exit 77
fi

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/out/parallaxor_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$work/out")"

# Its control part: dependencies worked out, no maintainer scripts.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsdl2 libsixel libpng; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
[ "$control" = "control md5sums " ] || fail "control files: $control"
dpkg-deb -c "$deb" | grep -q ' \./usr/share/doc/parallaxor/copyright$' || fail "no copyright file"
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/parallaxor/copyright)
grep -qx 'License: Expat' <<<"$copyright" && grep -qx 'License: console-fonts' <<<"$copyright" &&
  ! grep -qi 'unstated' <<<"$copyright" || fail "the copyright file names no licence: $copyright"

# Files that are there already (outside any package) would be overwritten.
while read -r path; do
  [ -e "/$path" ] && [ ! -d "/$path" ] && { echo "skip: /$path exists and would be replaced"; exit 77; }
done < <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')

lintian --display-info --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian found errors"; }
grep -E 'hardening-no-(bindnow|fortify-functions|relro)' "$work/lintian.log" && fail "lintian misses hardening flags"

installed=yes
dpkg_locked -i "$deb" >"$work/dpkg.log" || { cat "$work/dpkg.log"; fail "dpkg -i"; }
[ "$(/usr/bin/parallaxor --version </dev/null)" = "parallaxor $version" ] || fail "parallaxor --version"
/usr/bin/rlekit check /usr/share/parallaxor/samples/*.RLE >"$work/check" || fail "rlekit check: $(cat "$work/check")"
[ "$(grep -c ': valid$' "$work/check")" = 7 ] || fail "rlekit check: $(cat "$work/check")"
pages=$(man -w parallaxor rlekit parallaxor-stereogram) || fail "man -w"
[ "$pages" = "$(printf '/usr/share/man/man1/%s.1.gz\n' parallaxor rlekit parallaxor-stereogram)" ] || fail "man -w: $pages"
/usr/bin/parallaxor-stereogram /usr/share/parallaxor/samples/SPHERE.RLE -o "$work/sphere.png" --dpi 100 --quiet ||
  fail "parallaxor-stereogram"
# Words and models come from the installed module.
/usr/bin/parallaxor-stereogram /usr/share/parallaxor/samples/KNOT.stl -o "$work/knot.png" --quiet ||
  fail "parallaxor-stereogram on the sample model"
/usr/bin/parallaxor-stereogram --text "Hi" -o "$work/hi.png" --quiet || fail "parallaxor-stereogram --text"
entry=/usr/share/applications/parallaxor.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx 'Exec=/usr/bin/parallaxor --window --samples -- %f' "$entry" || fail "Exec: $(grep Exec "$entry")"
grep -qx 'MimeType=image/x-parallaxor-rle;' "$entry" || fail "MimeType: $(grep MimeType "$entry")"

# The entry's command, run by a normal user and by root, each with a home of
# their own: the samples are copied once into the user's data folder, F3
# writes the page beside that copy, and the installed tree is not touched.
# (In the terminal instead of the window: the same start, keys from tmux.)
command -v tmux >/dev/null && command -v runuser >/dev/null || fail "tmux and runuser are needed"
installed_files() { find /usr/share/parallaxor -printf '%p %y %s %m %T@\n' | sort; }
installed_files >"$work/tree.before"
entry_command=$(sed -n 's/^Exec=\(.*\) --window \(--samples\) -- %f$/\1 --terminal \2/p' "$entry")
[ -n "$entry_command" ] || fail "cannot read the entry's command"
T() { tmux -S "$work/tmux.sock" -f /dev/null "$@"; }
wait_for() {
  local end=$((SECONDS + ${2:-10}))
  while ((SECONDS < end)); do T capture-pane -p -t e2e | grep -qF -- "$1" && return 0; sleep 0.1; done
  T capture-pane -p -t e2e
  cat "$work/err" 2>/dev/null
  fail "\"$1\" did not appear"
}
chmod o+rx "$work"  # the normal user reaches (and drive C lists) a home inside it
for who in nobody root; do
  home=$work/home-$who
  mkdir -p "$home"
  chown "$who" "$home"
  T new-session -d -x 80 -y 25 -s e2e "cd / && runuser -u $who -- env -u XDG_DATA_HOME HOME='$home' \
    TERM=xterm-256color PARALLAXOR_GRAPHICS=none PARALLAXOR_SOUND=off $entry_command 2>'$work/err'; echo \$? >'$work/rc-$who'; sleep 60"
  wait_for " Select drive A, B, OR C "
  T send-keys -t e2e c
  wait_for "Exit to Dos"
  T send-keys -t e2e F3
  wait_for "PYRAMID.RLE"
  T send-keys -t e2e Enter
  wait_for "PostScipt Done" 30
  T send-keys -t e2e Space
  wait_for "Exit to Dos"
  T send-keys -t e2e F8
  wait_for "Exit selected"
  T send-keys -t e2e y
  for _ in $(seq 50); do [ -s "$work/rc-$who" ] && break; sleep 0.1; done
  T kill-server
  [ "$(cat "$work/rc-$who" 2>/dev/null)" = 0 ] || fail "$who: exit code $(cat "$work/rc-$who" 2>/dev/null)"
  copy=$home/.local/share/parallaxor/samples
  [ -s "$copy/PYRAMID.ps" ] || fail "$who: no PYRAMID.ps in the copy: $(ls -A "$copy" 2>&1)"
  [ "$(ls "$copy" | grep -c '\.RLE$')" = 7 ] || fail "$who: the copy holds $(ls "$copy")"
  [ "$(stat -c %U "$copy/PYRAMID.ps")" = "$who" ] || fail "$who: the page belongs to $(stat -c %U "$copy/PYRAMID.ps")"
  installed_files >"$work/tree.after"
  cmp -s "$work/tree.before" "$work/tree.after" ||
    fail "$who changed the installed tree: $(diff "$work/tree.before" "$work/tree.after")"
done

dpkg_locked -r parallaxor >"$work/dpkg.log" || { cat "$work/dpkg.log"; fail "dpkg -r"; }
for path in /usr/bin/parallaxor /usr/bin/rlekit /usr/bin/parallaxor-stereogram /usr/lib/parallaxor /usr/share/parallaxor /usr/share/doc/parallaxor \
    /usr/share/applications/parallaxor.desktop /usr/share/man/man1/parallaxor.1.gz \
    /usr/share/mime/packages/parallaxor.xml; do
  [ -e "$path" ] && fail "$path is still there after dpkg -r"
done
dpkg_locked --purge parallaxor >/dev/null || fail "dpkg --purge"
installed=
echo "Debian package: ok ($(basename "$deb"))"
