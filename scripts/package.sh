#!/usr/bin/env bash
# Builds the Debian packages of the toolkit in build/: talpex (the programs),
# libcabrix0, libprnlink0, libdrenix0 (one library each) and libtalpex-dev
# (headers, .so links, pkg-config and CMake files), <name>_<version>_<arch>.deb,
# everything under /usr, their dependencies computed by dpkg-shlibdeps.
# Install the programs with: sudo apt install ./build/talpex_*.deb ./build/lib*0_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
cpack --preset default
