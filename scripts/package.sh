#!/usr/bin/env bash
# Builds the Debian package of the toolkit: build/talpex_<version>_<arch>.deb,
# everything installed under /usr, its dependencies computed by
# dpkg-shlibdeps. Install it with: sudo apt install ./build/talpex_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
cpack --preset default
