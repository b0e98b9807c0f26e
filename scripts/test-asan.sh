#!/usr/bin/env bash
# The whole test suite, console included (on Qt's offscreen platform), built
# with AddressSanitizer and UndefinedBehaviorSanitizer (preset asan). Any
# report fails the run. Extra arguments go to ctest (e.g. -R Framing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan -j 2

# No leak suppressions: the suite, the console on Qt's offscreen platform
# included, runs without a report.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --preset asan -j 2 "$@"
