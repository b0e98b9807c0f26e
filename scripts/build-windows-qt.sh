#!/usr/bin/env bash
# Builds the Qt 6 for 64-bit Windows that the cross-built console needs, from
# Debian 12's own Qt sources (the source package qt6-base, the version of the
# host's Qt, whose moc, rcc and uic the build uses), with Debian's mingw-w64
# (posix threads): Core, Gui, Widgets and Test as DLLs, the platforms windows,
# offscreen and minimal, the Windows style and the gif, ico and jpeg image
# formats; no OpenGL, network, SQL, printing, D-Bus or XML, which the console
# does not use. Installs it into a cache folder outside the project, and does
# nothing when that folder already holds it.
#
#   scripts/build-windows-qt.sh           builds it (when missing) and prints its folder
#   scripts/build-windows-qt.sh --where   only prints the folder
#
# The folder is $TALPEX_WINDOWS_QT when set, else
# ${XDG_CACHE_HOME:-~/.cache}/talpex/qt6-mingw64-<version>; the sources and
# the build tree go to a temporary folder removed at the end. On a two-core
# machine the build takes about 36 minutes (1051 compile steps); the result
# is some 66 MB.
set -euo pipefail
cd "$(dirname "$0")/.."

host_version() { dpkg-query -W -f='${source:Version}' qt6-base-dev 2>/dev/null || true; }
upstream() { local v="${1#*:}"; echo "${v%-*}"; }  # 6.4.2+dfsg-10 -> 6.4.2+dfsg

bash scripts/install-deps.sh >/dev/null   # the host's Qt, whose tools the build runs
version="$(host_version)"
[ -n "$version" ] || { echo "the host's Qt (qt6-base-dev) is not installed" >&2; exit 1; }
prefix="${TALPEX_WINDOWS_QT:-${XDG_CACHE_HOME:-$HOME/.cache}/talpex/qt6-mingw64-$(upstream "$version")}"
if [ "${1:-}" = --where ]; then echo "$prefix"; exit 0; fi
if [ -f "$prefix/lib/cmake/Qt6/Qt6Config.cmake" ]; then echo "$prefix"; exit 0; fi

sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
bash scripts/install-wine.sh >&2   # the cross compilers
$sudo_cmd apt-get install -y -qq --no-install-recommends dpkg-dev xz-utils >&2

work="$(mktemp -d "${TMPDIR:-/tmp}/talpex-windows-qt-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# The sources: where the system's package lists name no source packages,
# the same archives are added again for sources.
if ! apt-get source --print-uris "qt6-base=$version" >/dev/null 2>&1; then
  echo "Adding the source packages of the system's archives" >&2
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    sed 's/^Types: deb$/Types: deb-src/' "$list" |
      $sudo_cmd tee "/etc/apt/sources.list.d/talpex-src-$(basename "$list")" >/dev/null
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      $sudo_cmd tee /etc/apt/sources.list.d/talpex-src.list >/dev/null
  fi
  $sudo_cmd apt-get update -qq >&2
fi
apt-get source -qq "qt6-base=$version" >&2
src="$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)"

# Debian's sources leave out the tablet headers (src/3rdparty/wintab) that the
# Windows platform includes: Wine's copies (LGPL), from its development
# package (unpacked here, not installed), with the three macros of Wine's
# own headers that mingw-w64's lack.
if [ ! -f "$src/src/3rdparty/wintab/wintab.h" ]; then
  apt-get download -qq libwine-dev >&2
  dpkg-deb -x libwine-dev_*.deb wine-dev
  mkdir -p "$src/src/3rdparty/wintab"
  {
    printf '%s\n' '#ifndef WINELIB_NAME_AW' '# ifdef UNICODE' '#  define WINELIB_NAME_AW(func) func##W' \
      '# else' '#  define WINELIB_NAME_AW(func) func##A' '# endif' '#endif' \
      '#ifndef DECL_WINELIB_TYPE_AW' '# define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;' \
      '#endif' '#ifndef API' '# define API WINAPI' '#endif'
    cat wine-dev/usr/include/wine/wine/windows/wintab.h
  } >"$src/src/3rdparty/wintab/wintab.h"
  cp wine-dev/usr/include/wine/wine/windows/pktdef.h "$src/src/3rdparty/wintab/"
fi
# Without Direct2D, Qt's Gui leaves out the DirectWrite font database that the
# Windows platform still names: the platform keeps to the GDI one.
sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
  "$src/src/plugins/platforms/windows/qwindowsintegration.cpp"

cat >toolchain.cmake <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
# Every third-party library bundled; the host's tools (QT_HOST_PATH).
cmake -G Ninja -S "$src" -B build -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_pkg_config=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
  -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF \
  -DFEATURE_direct2d=OFF -DFEATURE_direct2d1_1=OFF -DFEATURE_androiddeployqt=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON \
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF \
  -DFEATURE_system_textmarkdownreader=OFF >&2
cmake --build build -j "$(nproc)" >&2
cmake --install build >&2
find "$prefix" \( -name '*.dll' -o -name '*.exe' \) -print0 |
  xargs -0 -r x86_64-w64-mingw32-strip --strip-unneeded
echo "$prefix"
