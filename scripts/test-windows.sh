#!/usr/bin/env bash
# The Windows build: installs the mingw-w64 cross compilers and 32-bit Wine
# when missing, cross-builds the libraries and programs for 32-bit Windows
# (build-windows/bin), builds the native printer emulator the tests talk to,
# and runs the Windows tests under Wine. When Wine cannot run on the machine
# the tests that need it are skipped, with the reason, and the others still run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/install-wine.sh

# The printer on COM1 is the native emulator.
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target velto-emu

cmake --preset windows
cmake --build --preset windows -j "$(nproc)"

if ! windows/wine-run.sh --check build-windows/bin; then
  echo "Wine cannot run here: the tests under Wine are skipped." >&2
fi
ctest --preset windows
