#!/usr/bin/env bash
# The Windows package's figures, for the benchmark's table: the console's
# start under 64-bit Wine (from CreateProcess to its window shown, on Qt's
# Windows platform, the best of three runs after one that warms Wine's
# caches) and the size of the installer and of the zip. Needs the windows64
# build (scripts/test-windows.sh windows64 makes it, package included).
#   bench/windows.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-windows64}"
[ -x "$build/bin/console_window_wine_test.exe" ] || { echo "no windows64 build in $build" >&2; exit 1; }
[ -f "$build/CPackConfig.cmake" ] && (cd "$build" && cpack -B package >/dev/null)

best=""
for run in 0 1 2 3; do
  ms="$(windows/wine-run.sh --arch win64 "$build/bin/console_window_wine_test.exe" |
    sed -n 's/.*window shown \([0-9]*\) ms.*/\1/p')"
  [ -n "$ms" ] || { echo "the console did not show its window" >&2; exit 1; }
  if [ "$run" -gt 0 ] && { [ -z "$best" ] || [ "$ms" -lt "$best" ]; }; then best="$ms"; fi
done
installer="$(ls "$build"/package/talpex-*-win64.exe)"
zip="$(ls "$build"/package/talpex-*-win64.zip)"
mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }
printf '| %-6s | %-56s | %-28s |\n' Speed Measurement Result
printf '| %-6s | %-56s | %-28s |\n' ------ "$(printf '%.0s-' {1..56})" "$(printf '%.0s-' {1..28})"
printf '| %-6s | %-56s | %-28s |\n' - "console start under Wine, to its window (best of 3)" "$best ms"
printf '| %-6s | %-56s | %-28s |\n' - "Windows installer, $(basename "$installer")" "$(mb "$installer")"
printf '| %-6s | %-56s | %-28s |\n' - "Windows zip, $(basename "$zip")" "$(mb "$zip")"
