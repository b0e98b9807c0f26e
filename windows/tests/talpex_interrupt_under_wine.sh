#!/usr/bin/env bash
# Ctrl-C in the middle of a talpex.exe capture under Wine, as a user's Ctrl-C
# in the terminal reaches it: Wine turns the terminal's interrupt (SIGINT)
# into the console's Ctrl-C event, which runs the program's console control
# handler. Run by windows/wine-run.sh --host, against the printer at the
# line's pace (so that a capture lasts seconds):
#
#   wine-run.sh --arch win64 --printer --printer-args --pace --host talpex_interrupt_under_wine.sh TALPEX.exe
#
# A coupon is sold, the whole detail tape captured, then the same
# capture interrupted once three of its lines are in the file: talpex.exe
# ends with 130, the file holds every block received, the tape's first, and
# the printer answers the next command (it was told to stop its reading).
set -euo pipefail
talpex="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/talpex-interrupt-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
check() {  # check WHAT COMMAND...
  local what="$1"
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
quiet() { "$@" >/dev/null; }
lines() { if [ -f "$1" ]; then tr -cd '\n' <"$1" | wc -c; else echo 0; fi; }
pad() { printf "%-${2}s" "$1"; }

messages="2$(pad '' 40)1$(pad '' 40)$(pad '' 246)"
printf '%s\n' ".17$(pad '' 20)}" \
  ".01""7890000000001""0001000""000000150""000000000150""$(pad "ITEM" 24)F  }" \
  ".1001000000000150}" ".12N$messages}" >sale.txt
check "a coupon sold" quiet "$WINE" "$talpex" send - <sale.txt
check "the whole tape captured" quiet "$WINE" "$talpex" capture 4 -o whole.txt

"$WINE" "$talpex" capture 4 -o part.txt >/dev/null 2>stderr.txt &
program=$!
for _ in $(seq 3000); do
  [ "$(lines part.txt)" -ge 3 ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.01
done
seen=$(lines part.txt)
check "the capture is under way ($seen lines)" kill -0 "$program"
kill -INT "$program"
set +e
wait "$program"
rc=$?
set -e
check "Ctrl-C ends the capture with 130 (got $rc)" test "$rc" = 130
check "the file keeps every block received ($(lines part.txt) of $(lines whole.txt) lines)" \
  test "$(lines part.txt)" -ge "$seen" -a "$(lines part.txt)" -lt "$(lines whole.txt)"
check "the blocks are the tape's first" cmp -s part.txt <(head -c "$(stat -c %s part.txt)" whole.txt)
check "the printer answers the next command" quiet "$WINE" "$talpex" send .23}
[ "$failures" = 0 ]
