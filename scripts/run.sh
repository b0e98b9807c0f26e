#!/usr/bin/env bash
# Builds what is missing and starts the test console.
#   scripts/run.sh                 the console against the printer emulator (COM1)
#   scripts/run.sh /dev/ttyUSB0    the console against a printer on that device (COM1)
#   scripts/run.sh rfc2217://host:port   against a printer served over the network (COM1;
#                                  socket://host:port for raw TCP)
#   scripts/run.sh --cli ARGS...   talpex ARGS... against the printer emulator (COM1)
#   scripts/run.sh --cli           a shell with talpex on its PATH and the emulator on COM1
#   scripts/run.sh --serve [ARGS...]  talpex serve ARGS... against the printer emulator (COM1),
#                                  on http://127.0.0.1:8470/v1 unless --listen says otherwise
# Everything this script starts ends when the console (or talpex, or the shell) ends.
set -euo pipefail
# The programs run in the caller's folder: captures land where the user is.
caller="$PWD"
cd "$(dirname "$0")/.."

cli=""
serve=""
if [ "${1:-}" = "--cli" ] || [ "${1:-}" = "--serve" ]; then
  cli=1
  [ "$1" = "--serve" ] && serve=1
  shift
  device=""
else
  device="${1:-}"
fi
case "$device" in
  rfc2217://* | socket://*) network=1 ;;
  *) network="" ;;
esac
if [ -n "$device" ] && [ -z "$network" ] && [ ! -e "$device" ]; then
  echo "No such device: $device" >&2
  exit 1
fi

if [ -z "$cli" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<EOF
There is no display for the console's window (neither DISPLAY nor WAYLAND_DISPLAY is set).
Run it under a virtual display:
  xvfb-run -a scripts/run.sh $device
(xvfb-run comes with the xvfb package, which scripts/install-deps.sh installs.)
EOF
  exit 1
fi

bash scripts/install-deps.sh >&2
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >&2
bin="$PWD/build/bin"

program="$bin/talpexMFD"
[ -n "$cli" ] && program="$bin/talpex"
if [ ! -x "$program" ]; then
  echo "$(basename "$program") could not be built. Built so far:" >&2
  ls "$bin" >&2
  exit 1
fi

emu_pid=""
state=""
stop_emulator() {
  if [ -n "$emu_pid" ] && kill -0 "$emu_pid" 2>/dev/null; then
    kill "$emu_pid" 2>/dev/null || true
    wait "$emu_pid" 2>/dev/null || true
  fi
  emu_pid=""
}
trap stop_emulator EXIT
trap 'stop_emulator; exit 130' INT TERM

if [ -n "$device" ]; then
  export CABRIX_COM1="$device"
  echo "COM1 is $device"
else
  if [ ! -x "$bin/velto-emu" ]; then
    echo "The printer emulator is not built; name a printer device instead: scripts/run.sh /dev/ttyUSB0" >&2
    exit 1
  fi
  # The emulated printer's fiscal state and paper tape outlive the run.
  state="${XDG_STATE_HOME:-$HOME/.local/state}/velto-emu"
  mkdir -p "$state"
  link="$state/COM1"
  "$bin/velto-emu" --link "$link" --state "$state/printer.db" --paper "$state/paper.txt" >/dev/null &
  emu_pid=$!
  for _ in $(seq 50); do
    [ -e "$link" ] && break
    if ! kill -0 "$emu_pid" 2>/dev/null; then
      echo "The printer emulator stopped at start." >&2
      exit 1
    fi
    sleep 0.1
  done
  if [ ! -e "$link" ]; then
    echo "The printer emulator did not open its line." >&2
    exit 1
  fi
  export CABRIX_COM1="$link"
  echo "Printer emulator on COM1 ($link); printed tape in $state/paper.txt" >&2
fi

cd "$caller"
if [ -z "$cli" ]; then
  "$bin/talpexMFD"
elif [ -n "$serve" ]; then
  # The service ends with Ctrl-C; its journal and captures stay in this folder.
  status=0
  "$bin/talpex" serve "$@" || status=$?
  stop_emulator
  exit "$status"
elif [ $# -gt 0 ]; then
  # talpex's own exit code is the script's.
  status=0
  "$bin/talpex" "$@" || status=$?
  stop_emulator
  exit "$status"
else
  echo "talpex is on the PATH of this shell; 'exit' ends it and the emulator." >&2
  PATH="$bin:$PATH" "${SHELL:-/bin/sh}" || true
fi
