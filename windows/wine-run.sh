#!/usr/bin/env bash
# Runs one Windows program of the cross-build under 32-bit Wine, with COM1
# mapped onto a printer's pseudo-terminal.
#
#   windows/wine-run.sh [--printer] [--expect-exit N] PROGRAM.exe [ARGS...]
#
# --printer       starts a printer on COM1 first: the emulator velto-emu when
#                 $VELTO_EMU names it, else windows/tests/fake_printer.py
# --expect-exit N the program's exit code that counts as success (default 0)
#
# The Wine prefix is $TALPEX_WINEPREFIX, else wine-prefix beside the build's
# bin folder; it is made on first use: 32-bit, without a display (Wine's
# null graphics driver, so windows and dialogs exist but show nowhere), COM1
# registered as the link the printer serves. Its c: drive is
# PREFIX/drive_c. Exits 77 (the tests' "skipped") when Wine is missing or
# cannot start here.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
printer=0
expect=0
while [ $# -gt 0 ]; do
  case "$1" in
    --printer) printer=1; shift ;;
    --expect-exit) expect="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: $0 [--printer] [--expect-exit N] PROGRAM.exe [ARGS...]" >&2; exit 2; }
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
shift

skip() { echo "SKIPPED: $*" >&2; exit 77; }

command -v wine >/dev/null 2>&1 || skip "Wine is not installed (scripts/install-wine.sh installs it)"

prefix="${TALPEX_WINEPREFIX:-$(dirname "$(dirname "$program")")/wine-prefix}"
link="$prefix/com1-printer"
export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko install prompts: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/.talpex-ready" ]; then
  (
    flock 9
    if [ ! -f "$prefix/.talpex-ready" ]; then
      rm -rf "$prefix"
      mkdir -p "$prefix"
      if ! timeout 120 wineboot -i >/dev/null 2>&1 ||
        ! timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 ||
        ! timeout 60 wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$link" /f >/dev/null 2>&1; then
        timeout 30 wineserver -k >/dev/null 2>&1 || true
        rm -rf "$prefix"
        exit 1
      fi
      # Registry changes reach the drivers at the next start.
      timeout 30 wineserver -k >/dev/null 2>&1 || true
      touch "$prefix/.talpex-ready"
    fi
  ) 9>"$prefix.lock" || skip "Wine cannot make a 32-bit prefix on this machine"
fi

printer_pid=""
cleanup() {
  if [ -n "$printer_pid" ]; then
    kill "$printer_pid" 2>/dev/null || true
    wait "$printer_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if [ "$printer" = 1 ]; then
  rm -f "$link"
  if [ -n "${VELTO_EMU:-}" ]; then
    "$VELTO_EMU" --link "$link" --no-pace --fresh >"$prefix/printer.out" 2>&1 &
  else
    python3 "$here/tests/fake_printer.py" --link "$link" >"$prefix/printer.out" 2>&1 &
  fi
  printer_pid=$!
  for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.05; done
  [ -e "$link" ] || { echo "the printer did not start:" >&2; cat "$prefix/printer.out" >&2; exit 1; }
fi

set +e
timeout "${WINE_RUN_TIMEOUT:-120}" wine "$program" "$@"
rc=$?
set -e
if [ "$rc" = 124 ]; then
  echo "the program did not end within ${WINE_RUN_TIMEOUT:-120} s" >&2
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  exit 1
fi
if [ "$rc" != "$expect" ]; then
  echo "exit code $rc, expected $expect" >&2
  exit 1
fi
exit 0
