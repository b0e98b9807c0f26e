#!/usr/bin/env bash
# The Windows builds: installs the mingw-w64 cross compilers and Wine when
# missing, builds the native printer emulator the tests talk to, then for
# each build cross-builds it and runs its tests under Wine:
#   32-bit (preset windows, build-windows/bin) under 32-bit Wine; where the
#          kernel runs no 32-bit programs its tests under Wine are skipped,
#          with the reason;
#   64-bit (preset windows64, build-windows64/bin) under 64-bit Wine; nothing
#          of it is skipped.
# The 64-bit build holds the console and talpex, on the Qt for Windows of
# TALPEX_WINDOWS_QT (built by scripts/build-windows-qt.sh when not given), and
# makes the Windows installer and zip, tested under Wine too.
# Ends with one line per build: its tests passed, failed and skipped (with
# the reason), and how many ran under Wine.
#
#   scripts/test-windows.sh [--summary FILE] [windows|windows64]...
#
# Names the builds to test (both by default); --summary also writes the
# closing lines to FILE. Each build's ctest results are in
# build-*/test-results.xml (JUnit).
set -euo pipefail
cd "$(dirname "$0")/.."
summary=""
builds=()
while [ $# -gt 0 ]; do
  case "$1" in
    --summary) summary="$2"; shift 2 ;;
    windows | windows64) builds+=("$1"); shift ;;
    *) echo "usage: $0 [--summary FILE] [windows|windows64]..." >&2; exit 2 ;;
  esac
done
[ ${#builds[@]} -gt 0 ] || builds=(windows windows64)

bash scripts/install-deps.sh
bash scripts/install-wine.sh

# The 64-bit build's console needs a Qt for Windows: the one TALPEX_WINDOWS_QT
# names, else the one scripts/build-windows-qt.sh builds into a cache folder
# once (about 36 minutes on two cores) and reuses.
qt_option=()
if [[ " ${builds[*]} " == *" windows64 "* ]]; then
  if [ -z "${TALPEX_WINDOWS_QT:-}" ]; then
    echo "== the Qt for Windows: $(bash scripts/build-windows-qt.sh --where)"
    TALPEX_WINDOWS_QT="$(bash scripts/build-windows-qt.sh | tail -n 1)"
  fi
  qt_option=(-DTALPEX_WINDOWS_QT="$TALPEX_WINDOWS_QT")
fi

# The printer on COM1 is the native emulator; the console's capture under
# Wine is compared with the native talpex's.
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target velto-emu talpex

lines=()
failed=0
for preset in "${builds[@]}"; do
  folder=build-${preset}
  results="$PWD/$folder/test-results.xml"
  rm -f "$results"
  echo "== $preset: cross-build"
  start=$SECONDS
  options=()
  if [ "$preset" = windows64 ]; then options=("${qt_option[@]}"); fi
  if cmake --preset "$preset" "${options[@]}" >/dev/null &&
    cmake --build --preset "$preset" -j "$(nproc)"; then
    echo "== $preset: cross-built in $((SECONDS - start)) s; the tests"
    start=$SECONDS
    # The whole output of passing tests is kept, for the skipped cases.
    ctest --preset "$preset" --output-junit "$results" --test-output-size-passed 1048576 || failed=1
    echo "== $preset: tests in $((SECONDS - start)) s"
  else
    failed=1
    mkdir -p "$folder"
    printf '<testsuite><testcase name="%s_build" status="fail"/></testsuite>\n' "$preset" >"$results"
  fi
  case "$preset" in
    windows) name="windows (32-bit)" ;;
    windows64) name="windows64 (64-bit)" ;;
  esac
  lines+=("$(python3 scripts/test-summary.py windows "$name" "$results")")
done

echo
printf '%s\n' "${lines[@]}"
if [ -n "$summary" ]; then printf '%s\n' "${lines[@]}" >"$summary"; fi
exit "$failed"
