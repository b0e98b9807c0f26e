# shellcheck shell=bash
# Sourced by the packaging tests, with a word for the test's name: a
# throw-away folder $work, removed at the end with the emulator started in
# it; fail.
work=$(mktemp -d "${TMPDIR:-/tmp}/talpex-$1-XXXXXX")
emu_pid=""
cleanup() {
  if [ -n "$emu_pid" ]; then
    kill "$emu_pid" 2>/dev/null || true
    wait "$emu_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
# start_emulator PROGRAM: velto-emu at 115200 on a pseudo-terminal behind
# $work/COM1, which becomes COM1; its first line, the line it serves, is in
# $serving.
start_emulator() {
  coproc EMU { exec "$1" --no-pace --baud 115200 --link "$work/COM1" 2>"$work/emu.log"; }
  emu_pid=$EMU_PID
  # shellcheck disable=SC2034 # read by the tests
  read -r -t 20 serving <&"${EMU[0]}" || fail "the emulator did not start: $(cat "$work/emu.log")"
  export CABRIX_COM1="$work/COM1"
}
