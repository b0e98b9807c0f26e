#!/usr/bin/env bash
# Runs one Windows program of a cross-build under Wine, with COM1 mapped
# onto a printer's pseudo-terminal.
#
#   windows/wine-run.sh [--arch win32|win64] [--printer [--printer-args "ARGS"] [--ser2net]] PROGRAM.exe [ARGS...]
#   windows/wine-run.sh [--arch win32|win64] --check [BUILD_BIN_FOLDER]
#   windows/wine-run.sh [--arch ...] [--printer ...] --host SCRIPT PROGRAM.exe [ARGS...]
#
# --arch          the Wine of the build: win32 (the default; Debian's wine
#                 and wine32) or win64 (Debian's wine64, $TALPEX_WINE64 when
#                 set)
# --check         only makes the prefix and starts Wine once: 0 when Wine
#                 runs here
# --printer       starts the printer emulator $VELTO_EMU (the native
#                 velto-emu) on COM1 first, without pacing, fresh; ARGS are
#                 added to its command line (--baud 38400, for instance)
# --ser2net       serves the printer's line through ser2net (RFC 2217) on a
#                 loopback port and points COM1 at it (CABRIX_COM1=rfc2217://...)
# --host          runs SCRIPT, a program of this machine, in place of a
#                 Windows program, with the prefix of PROGRAM.exe's build and
#                 the printer; it starts PROGRAM.exe itself with $WINE (the
#                 loader)
#
# The Wine prefix is $TALPEX_WINEPREFIX, else wine-prefix beside the build's
# bin folder; it is made on first use: of the build's kind, without a
# display (Wine's null graphics driver, so windows and dialogs exist but show
# nowhere), COM1 registered as the link the printer serves. Its c: drive is
# PREFIX/drive_c.
#
# 64-bit Wine is an ordinary package that runs on every x86-64 machine: when
# it is missing or cannot start, that is a failure (exit 1). 32-bit Wine
# cannot run where the kernel runs no 32-bit programs: there, and where it is
# not installed, this exits 77 (the tests' "skipped") with the reason.
set -euo pipefail

arch=win32
host=0
printer=0
printer_args=""
ser2net=0
check=0
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) arch="$2"; shift 2 ;;
    --check) check=1; shift ;;
    --printer) printer=1; shift ;;
    --host) host=1; shift ;;
    --printer-args) printer_args="$2"; shift 2 ;;
    --ser2net) ser2net=1; shift ;;
    *) break ;;
  esac
done
if [ "$check" = 1 ]; then
  program="$(cd "${1:-.}" && pwd)/check.exe"
else
  [ $# -ge 1 ] || { echo "usage: $0 [--printer [--printer-args ARGS]] PROGRAM.exe [ARGS...]" >&2; exit 2; }
  program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  shift
fi

fail() { echo "FAILED: $*" >&2; exit 1; }
case "$arch" in
  win32)
    skip() { echo "SKIPPED: $*" >&2; exit 77; }
    wine=wine
    command -v wine >/dev/null 2>&1 || skip "Wine is not installed (scripts/install-wine.sh installs it)"
    ;;
  win64)
    # Nothing of the 64-bit build is skipped.
    skip() { fail "$@"; }
    # Debian's wine64 has its loader outside the search path.
    wine="${TALPEX_WINE64:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
    [ -x "$wine" ] || fail "64-bit Wine is not installed (scripts/install-wine.sh installs it)"
    export WINELOADER="$wine"
    ;;
  *) echo "$0: --arch is win32 or win64" >&2; exit 2 ;;
esac
# Why Wine cannot make its prefix: on a kernel that runs no 32-bit programs,
# 32-bit Wine's loader fails with "Exec format error".
cannot_start() {
  local loader
  loader="$("$wine" --version 2>&1 || true)"
  if [ "$arch" = win32 ] && [[ "$loader" == *"Exec format error"* ]]; then
    skip "this machine's kernel runs no 32-bit programs: 32-bit Wine fails with Exec format error"
  fi
  fail "$@"
}

if [ "$printer" = 1 ] && [ ! -x "${VELTO_EMU:-}" ]; then
  skip "the printer emulator is not built: cmake --build --preset default --target velto-emu"
fi

# A host script's prefix is that of the Windows program it is given first.
build_program="$program"
if [ "$host" = 1 ] && [ $# -ge 1 ]; then build_program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; fi
prefix="${TALPEX_WINEPREFIX:-$(dirname "$(dirname "$build_program")")/wine-prefix}"
link="$prefix/com1-printer"
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko install prompts: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Qt's programs: Wine hands a program the variables named WINEQT_* as QT_*.
# Qt's messages on standard error rather than the debugger's channel, and
# fonts for its offscreen platform from Wine's own folder.
export WINEQT_FORCE_STDERR_LOGGING=1 WINEQT_QPA_FONTDIR='Z:\usr\share\wine\fonts'
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/.talpex-ready" ]; then
  (
    flock 9
    if [ ! -f "$prefix/.talpex-ready" ]; then
      rm -rf "$prefix"
      mkdir -p "$prefix"
      if ! timeout 120 "$wine" wineboot -i >/dev/null 2>&1 ||
        ! timeout 60 "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 ||
        ! timeout 60 "$wine" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$link" /f >/dev/null 2>&1; then
        timeout 30 wineserver -k >/dev/null 2>&1 || true
        rm -rf "$prefix"
        exit 1
      fi
      # Registry changes reach the drivers at the next start.
      timeout 30 wineserver -k >/dev/null 2>&1 || true
      touch "$prefix/.talpex-ready"
    fi
  ) 9>"$prefix.lock" || cannot_start "Wine cannot make a $arch prefix on this machine"
fi

if [ "$check" = 1 ]; then
  timeout 30 wineserver -p5 >/dev/null 2>&1 || true
  timeout 60 "$wine" cmd /c exit >/dev/null 2>&1 || cannot_start "$arch Wine does not start programs on this machine"
  exit 0
fi

printer_pid=""
ser2net_pid=""
cleanup() {
  if [ -n "$ser2net_pid" ]; then
    kill "$ser2net_pid" 2>/dev/null || true
    wait "$ser2net_pid" 2>/dev/null || true
  fi
  if [ -n "$printer_pid" ]; then
    kill "$printer_pid" 2>/dev/null || true
    wait "$printer_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if [ "$printer" = 1 ]; then
  rm -f "$link"
  # shellcheck disable=SC2086 # the printer's options, one word each
  "$VELTO_EMU" --link "$link" --no-pace --fresh $printer_args >"$prefix/printer.out" 2>&1 &
  printer_pid=$!
  for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.05; done
  [ -e "$link" ] || { echo "the printer did not start:" >&2; cat "$prefix/printer.out" >&2; exit 1; }
fi

# Whether a TCP port of this machine is listening (the kernel's table, not a
# connection, which would open the served device).
listening() {
  local hex
  hex=$(printf ':%04X' "$1")
  awk -v p="$hex" '$4 == "0A" && substr($2, length($2) - 4) == p { found = 1 } END { exit !found }' \
    /proc/net/tcp
}

if [ "$ser2net" = 1 ]; then
  ser2net_bin="$(command -v ser2net || echo /usr/sbin/ser2net)"
  [ -x "$ser2net_bin" ] || { echo "ser2net is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
  # A free loopback port, tried again when another program takes it first.
  for _ in 1 2 3; do
    port=$((20000 + RANDOM % 40000))
    listening "$port" && continue
    printf '%s\n' "connection: &printer" \
      "  accepter: telnet(rfc2217),tcp,127.0.0.1,$port" \
      "  connector: serialdev,$(readlink -f "$link"),9600n81,local" \
      "  options:" "    kickolduser: true" >"$prefix/ser2net.yaml"
    "$ser2net_bin" -n -u -P "$prefix/ser2net.pid" -c "$prefix/ser2net.yaml" >"$prefix/ser2net.out" 2>&1 &
    ser2net_pid=$!
    for _ in $(seq 200); do listening "$port" && break; sleep 0.025; done
    if listening "$port"; then break; fi
    kill "$ser2net_pid" 2>/dev/null || true
    wait "$ser2net_pid" 2>/dev/null || true
    ser2net_pid=""
  done
  [ -n "$ser2net_pid" ] || { echo "ser2net did not start:" >&2; cat "$prefix/ser2net.out" >&2; exit 1; }
  export CABRIX_COM1="rfc2217://127.0.0.1:$port"
fi

# Wine's server lists its objects on standard error when it ends, and its
# background programs keep the first program's output open until then:
# started here, quietly, they serve this run and end a few seconds after it.
timeout 30 wineserver -p5 >/dev/null 2>&1 || true
timeout 60 "$wine" cmd /c exit >/dev/null 2>&1 || true

set +e
if [ "$host" = 1 ]; then
  WINE="$wine" timeout "${WINE_RUN_TIMEOUT:-120}" "$program" "$@"
else
  timeout "${WINE_RUN_TIMEOUT:-120}" "$wine" "$program" "$@"
fi
rc=$?
set -e
if [ "$rc" = 124 ]; then
  echo "the program did not end within ${WINE_RUN_TIMEOUT:-120} s" >&2
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  exit 1
fi
if [ "$rc" != 0 ]; then
  echo "exit code $rc" >&2
  exit 1
fi
exit 0
