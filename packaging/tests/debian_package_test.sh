#!/usr/bin/env bash
# The Debian packages as cpack makes them (scripts/package.sh): one package
# of programs, one run-time package per library named after its SONAME, one
# of development files; each file in its package, the dependencies between
# them, the ldconfig trigger, lintian's verdict, and the programs and
# run-time packages unpacked into a throw-away root, run against the
# printer emulator without the development files.
# Environment (set by the test's definition): TALPEX_BUILD_DIR, TALPEX_LIBDIR,
# TALPEX_VERSION, TALPEX_PROGRAMS and TALPEX_MANUAL_PAGES (what this build
# installs).
set -euo pipefail

# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/test_folder.sh" deb

cpack -G DEB --config "$TALPEX_BUILD_DIR/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
arch=$(dpkg --print-architecture)
major=${TALPEX_VERSION%%.*}
read -r -a programs <<<"$TALPEX_PROGRAMS"
read -r -a pages <<<"$TALPEX_MANUAL_PAGES"
libraries=(cabrix prnlink drenix)
packages=(talpex "libcabrix$major" "libprnlink$major" "libdrenix$major" libtalpex-dev)

deb() { echo "$work/out/${1}_${TALPEX_VERSION}_$arch.deb"; }
made=$(find "$work/out" -maxdepth 1 -name '*.deb' -printf '%f\n' | sort)
expected=$(for p in "${packages[@]}"; do basename "$(deb "$p")"; done | sort)
[ "$made" = "$expected" ] || fail "cpack made: $made; expected: $expected"

field() { dpkg-deb -f "$(deb "$1")" "$2"; }
# One line per dependency, without its version: "libc6".
depends_names() { field "$1" Depends | sed 's/, /\n/g' | sed 's/ .*//'; }
depends_on() { # package, package it needs at this very version
  field "$1" Depends | sed 's/, /\n/g' | grep -qxF "$2 (= $TALPEX_VERSION)" ||
    fail "$1 does not depend on $2 (= $TALPEX_VERSION): $(field "$1" Depends)"
}

# Control fields.
for p in "${packages[@]}"; do
  [ "$(field "$p" Package)" = "$p" ] || fail "$p: Package: $(field "$p" Package)"
  [ "$(field "$p" Version)" = "$TALPEX_VERSION" ] || fail "$p: Version: $(field "$p" Version)"
  [ "$(field "$p" Architecture)" = "$arch" ] || fail "$p: Architecture: $(field "$p" Architecture)"
  if depends_names "$p" | grep -qxF "$p"; then fail "$p depends on itself"; fi
  if depends_names "$p" | grep -qxF libtalpex-dev; then fail "$p depends on libtalpex-dev"; fi
done
description=$(field talpex Description)
for words in "Velto fiscal printers" "dialout" "CABRIX_COM<n>" "impressoras fiscais" "grupo"; do
  grep -qF -- "$words" <<<"$description" || fail "talpex's description lacks '$words': $description"
done
for s in "libcabrix$major libs" "libtalpex-dev libdevel"; do
  [ "$(field "${s% *}" Section)" = "${s#* }" ] || fail "${s% *}: Section: $(field "${s% *}" Section)"
done

# What the programs need, as dpkg-shlibdeps names it (the C library, Qt's
# widgets for the console, SQLite for the emulator, SDL2 for the dialogs),
# and each library of the toolkit at this version: capturetest loads the
# capture library at run time, which loads the serial library.
needed=(libc6 libstdc++6 libsqlite3-0 libsdl2-2.0-0)
case " $TALPEX_PROGRAMS " in *" talpexMFD "*) needed+=(libqt6widgets6) ;; esac
for package in "${needed[@]}"; do
  depends_names talpex | grep -qxF "$package" || fail "talpex's Depends lacks $package"
done
for name in "${libraries[@]}"; do
  depends_on talpex "lib$name$major"
  depends_on libtalpex-dev "lib$name$major"
  depends_names "lib$name$major" | grep -qxF libc6 || fail "lib$name$major's Depends lacks libc6"
done
depends_on "libprnlink$major" "libcabrix$major"
depends_on "libdrenix$major" "libcabrix$major"
echo "talpex: Depends: $(field talpex Depends)"

# Each file in its package, and in one only.
files() { dpkg-deb -c "$(deb "$1")" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$'; }
for p in "${packages[@]}"; do files "$p" >"$work/$p.files"; done
sort "$work"/*.files | uniq -d >"$work/twice"
[ ! -s "$work/twice" ] || fail "files in more than one package: $(cat "$work/twice")"
has() { # package, files it must have
  local p=$1
  shift
  for f in "$@"; do grep -qxF "$f" "$work/$p.files" || fail "$p lacks $f"; done
}
lib="/usr/$TALPEX_LIBDIR"
for p in "${packages[@]}"; do has "$p" "/usr/share/doc/$p/copyright" "/usr/share/doc/$p/changelog.gz"; done
man_files=()
for page in "${pages[@]}"; do man_files+=("/usr/share/man/man1/$page.1.gz"); done
has talpex "${programs[@]/#//usr/bin/}" "${man_files[@]}" /usr/share/doc/talpex/README.md \
  "/usr/lib/systemd/system/talpex-serve@.service"
case " $TALPEX_PROGRAMS " in
  *" talpexMFD "*)
    has talpex /usr/share/applications/talpexMFD.desktop \
      /usr/share/icons/hicolor/scalable/apps/talpexMFD.svg
    ;;
esac
for name in "${libraries[@]}"; do
  p="lib$name$major"
  has "$p" "$lib/lib$name.so.$TALPEX_VERSION" "$lib/lib$name.so.$major"
  # Nothing but the library and its documents.
  if grep -v -e "^$lib/lib$name\.so\.$major" -e "^/usr/share/doc/$p/" "$work/$p.files"; then
    fail "$p holds more than its library"
  fi
  has libtalpex-dev "$lib/lib$name.so" "$lib/pkgconfig/$name.pc"
done
has libtalpex-dev /usr/include/talpex/cabrix.h /usr/include/talpex/cabrix_dialog.h \
  /usr/include/talpex/prnlink.h /usr/include/talpex/drenix.h \
  "$lib/cmake/talpex/talpexConfig.cmake" "$lib/cmake/talpex/talpexTargets.cmake"
if grep -hv '^/usr/' "$work"/*.files; then fail "files outside /usr"; fi
if grep -hE '_tests|stub|bench|fuzz' "$work"/*.files; then fail "test files in a package"; fi

# The library packages declare their library to other packages (shlibs) and
# to the loader through the ldconfig trigger, with no maintainer script.
for p in "${packages[@]}"; do
  dpkg-deb -e "$(deb "$p")" "$work/control-$p"
  for script in preinst postinst prerm postrm; do
    [ ! -e "$work/control-$p/$script" ] || fail "$p has a $script: $(cat "$work/control-$p/$script")"
  done
done
for name in "${libraries[@]}"; do
  p="lib$name$major"
  [ "$(cat "$work/control-$p/triggers")" = "activate-noawait ldconfig" ] ||
    fail "$p's triggers: $(cat "$work/control-$p/triggers" 2>&1)"
  [ "$(cat "$work/control-$p/shlibs")" = "lib$name $major $p (>= $TALPEX_VERSION)" ] ||
    fail "$p's shlibs: $(cat "$work/control-$p/shlibs")"
done
for p in talpex libtalpex-dev; do
  [ ! -e "$work/control-$p/triggers" ] || fail "$p activates a trigger"
done

# lintian: no error and no warning (an override only with its reason).
lintian --fail-on error,warning --display-level '>=warning' \
  "$work"/out/*.deb >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
echo "lintian: $(wc -l <"$work/lintian.log") lines of error or warning"

# The programs and the run-time packages, without the development files,
# unpacked: links that resolve, stripped programs that start, and the
# capture library and the serial library loaded under their SONAMEs.
root="$work/root"
for p in "${packages[@]}"; do
  [ "$p" = libtalpex-dev ] || dpkg -x "$(deb "$p")" "$root"
done
for name in "${libraries[@]}"; do
  [ -f "$(readlink -f "$root$lib/lib$name.so.$major")" ] || fail "lib$name.so.$major does not resolve"
done
if readelf -S "$root/usr/bin/velto-emu" | grep -q debug_info; then fail "velto-emu is not stripped"; fi
"$root/usr/bin/velto-emu" --help | grep -q -- "--link" || fail "velto-emu --help"

export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR" "$work/run"
start_emulator "$root/usr/bin/velto-emu"
# talpex through libprnlink and libcabrix.
reply=$("$root/usr/bin/talpex" --baud 115200 send 23 2>"$work/talpex.log") ||
  fail "talpex send 23: $(cat "$work/talpex.log")"
[ "${reply:0:2}" = ".+" ] || fail "talpex send 23 answered '$reply'"
# capturetest through libdrenix, which loads libcabrix: it reaches the
# printer, whose empty memories refuse its first capture (exit code 4).
status=0
(cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/capturetest") \
  >"$work/capturetest.log" 2>&1 || status=$?
[ "$status" = 4 ] || fail "capturetest ended with $status instead of 4: $(cat "$work/capturetest.log")"
echo "Debian packages: $(for p in "${packages[@]}"; do
  echo -n "$p ($(wc -l <"$work/$p.files") files, $(du -k "$(deb "$p")" | cut -f1) KB) "
done)"
