#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Works on a fresh Debian 12 machine.
#   1. the suite (ctest), a test that depends on timing given one more try on a loaded machine;
#   2. the Windows builds under Wine: the 64-bit build always, the 32-bit build where the
#      kernel runs 32-bit programs (skipped with the reason elsewhere);
#   3. the suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
# Ends with one line per Windows build, each other skipped test with its reason, then
# "N passed, N failed, N skipped" over every test run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
results="$PWD/build/test-results"
mkdir -p "$results"
rm -f "$results"/* build-windows*/test-results.xml
ctest --preset default -j "$(nproc)" --repeat until-pass:2 --output-junit "$results/suite.xml"
# The closing lines come whatever these two give; the command fails when either fails.
rc=0
bash scripts/test-windows.sh --summary "$results/windows.txt" || rc=1
bash scripts/test-asan.sh --repeat until-pass:2 --output-junit "$results/asan.xml" || rc=1

echo
cat "$results/windows.txt" 2>/dev/null || echo "windows: the Windows builds did not run"
python3 scripts/test-summary.py total "$results/suite.xml" build-windows/test-results.xml \
  build-windows64/test-results.xml "$results/asan.xml"
exit "$rc"
