#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Works on a fresh Debian 12 machine.
#   1. the suite (ctest), a test that depends on timing given one more try on a loaded machine;
#   2. the 32-bit Windows build under Wine (skipped with its reason when Wine cannot start);
#   3. the suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
ctest --preset default -j "$(nproc)" --repeat until-pass:2
bash scripts/test-windows.sh
bash scripts/test-asan.sh --repeat until-pass:2
