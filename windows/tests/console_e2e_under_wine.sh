#!/usr/bin/env bash
# The console end to end under Wine, and its capture against Linux's: runs
# console_e2e_wine_test.exe with COM1 served at 115200 baud by the native
# printer emulator, which keeps its fiscal state in a file; then the native
# talpex (whose capture is the Linux console's own capture path, as its tests
# check) captures the same range from that state, and the two files must be
# the same, byte for byte.
#
#   console_e2e_under_wine.sh TEST.exe NATIVE_TALPEX
#
# $VELTO_EMU is the native emulator.
set -euo pipefail
test_program="$1"
talpex="$2"
here="$(cd "$(dirname "$0")/.." && pwd)"
[ -x "$talpex" ] || { echo "the native talpex is not built: cmake --build --preset default --target talpex" >&2; exit 1; }
prefix="${TALPEX_WINEPREFIX:-$(cd "$(dirname "$test_program")/.." && pwd)/wine-prefix}"
work="$(mktemp -d "${TMPDIR:-/tmp}/talpex-console-wine-XXXXXX")"
emulator_pid=""
cleanup() {
  if [ -n "$emulator_pid" ]; then kill "$emulator_pid" 2>/dev/null || true; wait "$emulator_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

rm -f "$prefix/drive_c/talpex-console/capture.txt"
"$here/wine-run.sh" --arch win64 --printer --printer-args "--baud 115200 --state $work/printer.db" \
  "$test_program"
windows_capture="$prefix/drive_c/talpex-console/capture.txt"
[ -s "$windows_capture" ] || { echo "FAIL the console under Wine left no capture" >&2; exit 1; }

# The same printer, on Linux.
"$VELTO_EMU" --link "$work/COM1" --no-pace --state "$work/printer.db" >"$work/printer.out" 2>&1 &
emulator_pid=$!
for _ in $(seq 100); do [ -e "$work/COM1" ] && break; sleep 0.05; done
CABRIX_COM1="$work/COM1" TMPDIR="$work" "$talpex" capture 4 --from 000001 --to 999999 \
  -o "$work/linux.txt" >/dev/null
if cmp "$windows_capture" "$work/linux.txt"; then
  echo "ok   the console's capture under Wine is Linux's, byte for byte ($(wc -c <"$work/linux.txt") bytes)"
else
  echo "FAIL the console's capture under Wine differs from Linux's:" >&2
  diff <(od -c "$windows_capture") <(od -c "$work/linux.txt") | head -20 >&2
  exit 1
fi
