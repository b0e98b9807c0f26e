#!/usr/bin/env bash
# The toolkit installed into a temporary prefix, used as a developer and a
# technician use it: the layout, the libraries' names and run paths, a C
# program built with pkg-config and one built with find_package(talpex), both
# run against the installed printer emulator, the installed capturetest
# against it too, and the manual pages read with man.
# Environment (set by the test's definition): TALPEX_BUILD_DIR, TALPEX_LIBDIR,
# TALPEX_VERSION, TALPEX_PROGRAMS and TALPEX_MANUAL_PAGES (what this build
# installs), TALPEX_C_FLAGS (how it compiles), TALPEX_CONSUMER (the sources of
# the consumer program).
set -euo pipefail

# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/test_folder.sh" install

prefix="$work/usr"
lib="$prefix/$TALPEX_LIBDIR"
# The libraries write their logs and captures under c:\, which is $TMPDIR.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

cmake --install "$TALPEX_BUILD_DIR" --prefix "$prefix" >"$work/install.log" ||
  fail "cmake --install: $(cat "$work/install.log")"

# The layout.
read -r -a programs <<<"$TALPEX_PROGRAMS"
read -r -a pages <<<"$TALPEX_MANUAL_PAGES"
[ ${#pages[@]} -gt 0 ] || echo "note: this build makes no manual pages (TALPEX_MANUAL_PAGES=OFF)"
for f in "${programs[@]/#/bin/}" "${pages[@]/%/.1.gz}" \
  include/talpex/cabrix.h include/talpex/cabrix_dialog.h include/talpex/prnlink.h \
  include/talpex/drenix.h share/doc/talpex/README.md; do
  case "$f" in *.1.gz) f="share/man/man1/$f" ;; esac
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
for name in cabrix prnlink drenix; do
  for f in "lib$name.so.$TALPEX_VERSION" "lib$name.so.${TALPEX_VERSION%%.*}" "lib$name.so" \
    "pkgconfig/$name.pc"; do
    [ -e "$lib/$f" ] || fail "$TALPEX_LIBDIR/$f was not installed"
  done
  soname=$(readelf -d "$lib/lib$name.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "lib$name.so.${TALPEX_VERSION%%.*}" ] || fail "lib$name.so has the SONAME '$soname'"
done
for f in talpexConfig.cmake talpexConfigVersion.cmake talpexTargets.cmake; do
  [ -e "$lib/cmake/talpex/$f" ] || fail "$TALPEX_LIBDIR/cmake/talpex/$f was not installed"
done

# Run paths: a program looks in the library folder beside its own, the
# command link beside itself, the other libraries nowhere of their own.
runpath() { readelf -d "$1" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p'; }
for p in "${programs[@]}"; do
  [ "$(runpath "$prefix/bin/$p")" = "\$ORIGIN/../$TALPEX_LIBDIR" ] ||
    fail "bin/$p has the run path '$(runpath "$prefix/bin/$p")'"
done
[ "$(runpath "$lib/libprnlink.so")" = "\$ORIGIN" ] || fail "libprnlink.so's run path"
[ -z "$(runpath "$lib/libcabrix.so")" ] || fail "libcabrix.so has a run path"
[ -z "$(runpath "$lib/libdrenix.so")" ] || fail "libdrenix.so has a run path"
# Nothing installed points back into the build.
if grep -rl "$TALPEX_BUILD_DIR" "$lib/pkgconfig" "$lib/cmake"; then
  fail "the files above name the build folder"
fi

# pkg-config, from the installed tree.
export PKG_CONFIG_PATH="$lib/pkgconfig"
for name in cabrix prnlink drenix; do
  [ "$(pkg-config --modversion "$name")" = "$TALPEX_VERSION" ] || fail "pkg-config --modversion $name"
done
[ "$(pkg-config --variable=prefix cabrix)" = "$prefix" ] || fail "cabrix.pc's prefix"
flags=$(pkg-config --cflags --libs cabrix prnlink drenix)
echo "pkg-config --cflags --libs cabrix prnlink drenix: $flags"
# shellcheck disable=SC2086 # the flags are words
"${CC:-cc}" -std=c11 -Wall -Wextra -Wpedantic -Werror ${TALPEX_C_FLAGS:-} \
  -o "$work/consumer-pkg-config" "$TALPEX_CONSUMER/consumer.c" $flags ||
  fail "the C program did not build with pkg-config"

# find_package(talpex), from the installed tree.
cmake -S "$TALPEX_CONSUMER" -B "$work/consumer-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="${TALPEX_C_FLAGS:-}" >"$work/cmake.log" 2>&1 ||
  fail "the CMake project did not configure: $(cat "$work/cmake.log")"
cmake --build "$work/consumer-cmake" >>"$work/cmake.log" 2>&1 ||
  fail "the CMake project did not build: $(cat "$work/cmake.log")"

# The installed emulator on a pseudo-terminal.
start_emulator "$prefix/bin/velto-emu"
echo "velto-emu serves $serving"

# The pkg-config build finds the libraries as any program does under a
# prefix of its own: through the loader's path.
LD_LIBRARY_PATH="$lib" "$work/consumer-pkg-config" || fail "the pkg-config build failed against the emulator"
# CMake's build gives its program the run path to the imported libraries.
"$work/consumer-cmake/consumer" || fail "the find_package build failed against the emulator"

# The installed capturetest finds libdrenix.so in the library folder, which
# finds libcabrix.so beside it: it opens COM1 at the speed it finds and asks
# for its first capture, which a printer with empty memories refuses.
mkdir -p "$work/run"
# Its exit code 4 says that CaptBinDllECF failed.
status=0
(cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/capturetest") \
  >"$work/capturetest.log" 2>&1 || status=$?
[ "$status" = 4 ] || fail "capturetest ended with $status instead of 4: $(cat "$work/capturetest.log")"
grep -qF "erro no retorno de CaptBinDllECF()" "$work/capturetest.log" ||
  fail "capturetest did not reach the printer: $(cat "$work/capturetest.log")"

# The manual pages, as man shows them from the installed tree, without a
# warning of the formatter.
for page in "${pages[@]}"; do
  text=$(LC_ALL=C.UTF-8 MANPATH="$prefix/share/man" MANWIDTH=80 man -P cat "$page" 2>"$work/man.log") ||
    fail "man $page: $(cat "$work/man.log")"
  case "$page" in
    velto-emu) expect="--link PATH" ;;
    talpexMFD) expect="dialout" ;;
    capturetest) expect="CABRIX_COM1" ;;
    *) expect="$page" ;;
  esac
  grep -qF -- "$expect" <<<"$text" || fail "man $page does not show '$expect': $text"
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page warns: $warnings"
done
echo "installed tree: layout, pkg-config and find_package builds, emulator, capturetest, manual pages"
