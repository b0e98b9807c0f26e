#!/usr/bin/env bash
# The Debian package as cpack makes it (scripts/package.sh): its control
# fields, its dependencies as dpkg-shlibdeps computed them, its file list, and
# its contents unpacked into a throw-away root.
# Environment (set by the test's definition): TALPEX_BUILD_DIR, TALPEX_LIBDIR,
# TALPEX_VERSION, TALPEX_PROGRAMS and TALPEX_MANUAL_PAGES (what this build
# installs).
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/talpex-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cpack -G DEB --config "$TALPEX_BUILD_DIR/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
arch=$(dpkg --print-architecture)
deb="$work/out/talpex_${TALPEX_VERSION}_$arch.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = talpex ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$TALPEX_VERSION" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
description=$(field Description)
for words in "Velto fiscal printers" "dialout" "CABRIX_COM<n>" "impressoras fiscais" \
  "grupo"; do
  grep -qF -- "$words" <<<"$description" || fail "the description lacks '$words': $description"
done
# What the programs and libraries link, as dpkg-shlibdeps names it: the C
# library, Qt's widgets (the console), SQLite (the emulator), SDL2 (the
# dialogs), and nothing of the package itself.
depends=$(field Depends)
echo "Depends: $depends"
depends_names=$(sed 's/, /\n/g' <<<"$depends" | sed 's/ .*//')
read -r -a programs <<<"$TALPEX_PROGRAMS"
read -r -a pages <<<"$TALPEX_MANUAL_PAGES"
needed=(libc6 libstdc++6 libsqlite3-0 libsdl2-2.0-0)
case " $TALPEX_PROGRAMS " in *" talpexMFD "*) needed+=(libqt6widgets6) ;; esac
for package in "${needed[@]}"; do
  grep -qxF "$package" <<<"$depends_names" || fail "Depends lacks $package"
done
grep -q talpex <<<"$depends" && fail "the package depends on itself"

# The file list: the installed tree under /usr, nothing of the tests.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for f in "${programs[@]/#//usr/bin/}" "${pages[@]/#//usr/share/man/man1/}" \
  "/usr/$TALPEX_LIBDIR/libcabrix.so.$TALPEX_VERSION" "/usr/$TALPEX_LIBDIR/libprnlink.so.$TALPEX_VERSION" \
  "/usr/$TALPEX_LIBDIR/libdrenix.so.$TALPEX_VERSION" "/usr/$TALPEX_LIBDIR/pkgconfig/prnlink.pc" \
  "/usr/$TALPEX_LIBDIR/cmake/talpex/talpexConfig.cmake" /usr/include/talpex/cabrix.h \
  /usr/include/talpex/prnlink.h /usr/include/talpex/drenix.h /usr/include/talpex/cabrix_dialog.h \
  /usr/share/doc/talpex/README.md; do
  case "$f" in /usr/share/man/*) f="$f.1.gz" ;; esac
  grep -qxF "$f" "$work/files" || fail "the package lacks $f"
done
if grep -v '^/usr/' "$work/files" | grep -v '^/$'; then fail "files outside /usr"; fi
if grep -E '_tests|stub|bench|fuzz' "$work/files"; then fail "test files in the package"; fi
# The libraries are declared to other packages (shlibs) and registered with
# the loader when installed and removed.
dpkg-deb -e "$deb" "$work/control"
for name in cabrix prnlink drenix; do
  grep -qx "lib$name ${TALPEX_VERSION%%.*} talpex (= $TALPEX_VERSION)" "$work/control/shlibs" ||
    fail "shlibs: $(cat "$work/control/shlibs")"
done
grep -q ldconfig "$work/control/postinst" || fail "postinst does not run ldconfig"

# Unpacked: links that resolve, a pkg-config file for /usr, stripped programs
# that start.
root="$work/root"
dpkg -x "$deb" "$root"
for name in cabrix prnlink drenix; do
  [ -f "$(readlink -f "$root/usr/$TALPEX_LIBDIR/lib$name.so")" ] || fail "lib$name.so does not resolve"
done
grep -qx "prefix=/usr" "$root/usr/$TALPEX_LIBDIR/pkgconfig/cabrix.pc" || fail "cabrix.pc's prefix"
if readelf -S "$root/usr/bin/velto-emu" | grep -q debug_info; then fail "velto-emu is not stripped"; fi
"$root/usr/bin/velto-emu" --help | grep -q -- "--link" || fail "velto-emu --help"
echo "Debian package: $(basename "$deb"), $(wc -l <"$work/files") entries, $(du -k "$deb" | cut -f1) KB"
