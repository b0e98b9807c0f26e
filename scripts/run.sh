#!/usr/bin/env bash
# Builds the toolkit and starts the test console.
#   scripts/run.sh                 the console against the printer emulator
#   scripts/run.sh /dev/ttyUSB0    the console against a printer on that device (as COM1)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
bin=build/bin

emu_pid=""
cleanup() { [ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ $# -ge 1 ]; then
  export CABRIX_COM1="$1"
else
  if [ ! -x "$bin/velto-emu" ]; then
    echo "The printer emulator is not built yet; name a printer device: scripts/run.sh /dev/ttyUSB0" >&2
    exit 1
  fi
  state="${XDG_STATE_HOME:-$HOME/.local/state}/velto-emu"
  mkdir -p "$state"
  link="$state/COM1"
  "$bin/velto-emu" --link "$link" --state "$state/printer.db" --paper "$state/paper.txt" &
  emu_pid=$!
  for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
  export CABRIX_COM1="$link"
  echo "Printer emulator on $link (paper: $state/paper.txt)"
fi

if [ ! -x "$bin/talpexMFD" ]; then
  echo "The console is not built yet. Built so far:" >&2
  ls "$bin" >&2
  exit 1
fi
"$bin/talpexMFD"
