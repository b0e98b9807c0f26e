#!/usr/bin/env bash
# The whole test suite, console included (on Qt's offscreen platform), built
# with AddressSanitizer and UndefinedBehaviorSanitizer (preset asan). Any
# report fails the run. Extra arguments go to ctest (e.g. -R Framing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan -j 2

# Leaks the sanitizer may see in libraries outside the project. Nothing of
# the project's own code belongs here.
supp="$PWD/build-asan/lsan.supp"
cat >"$supp" <<'SUPP'
# Fontconfig keeps its configuration, caches and patterns for the life of the
# process; Qt's font database loads it and never frees it.
leak:libfontconfig.so
# Qt's platform plugins are loaded once and never unloaded; what they allocate
# at load time (plugin metadata, factories) stays until the process exits.
leak:libQt6Core.so
leak:libQt6Gui.so
SUPP

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
ctest --preset asan -j 2 "$@"
