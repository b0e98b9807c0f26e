#!/usr/bin/env bash
# The Windows installer as a user meets it, in a fresh 64-bit Wine prefix:
# a silent installation into a folder of the user's choice, the installed console
# shows its window, the installed capturetest.exe runs its whole sequence
# against the printer, the installed talpex.exe answers --version, and the
# silent uninstallation removes every file the installation made, the
# folder, the start-menu entry and the entry in the system's list of
# programs.
#
#   installer_under_wine.sh INSTALLER.exe TEST_PROGRAM_FOLDER
#
# TEST_PROGRAM_FOLDER holds the test programs (console_window_wine_test.exe,
# capturetest_wine_test.exe). Prints one line per check; fails when one fails.
set -euo pipefail
installer="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
tests="$(cd "$2" && pwd)"
here="$(cd "$(dirname "$0")/.." && pwd)"

export TALPEX_WINEPREFIX="$tests/../wine-prefix-installer"
rm -rf "$TALPEX_WINEPREFIX" "$TALPEX_WINEPREFIX.lock"
export WINEPREFIX="$TALPEX_WINEPREFIX" WINEDEBUG=-all
wine="${TALPEX_WINE64:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
run() { "$here/wine-run.sh" --arch win64 "$@"; }
drive="$TALPEX_WINEPREFIX/drive_c"
# A folder of the user's choice, as /D gives it: one word, as NSIS takes it.
folder='C:\Talpex-Test'
installed="$drive/Talpex-Test"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

failures=0
check() {  # check WHAT COMMAND...
  local what="$1"
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
# The files under c:, but for Wine's own and the temporary folders.
files() {
  (cd "$drive" && find . -type f ! -path './windows/*' ! -path './users/*/Temp/*' \
    ! -path './users/*/AppData/Local/Temp/*' | sort)
}
# The installer is a 32-bit program: its entry may be in the 32-bit view of
# the registry.
registered() {
  local view
  for view in /reg:32 /reg:64; do
    timeout 60 "$wine" reg query "$key" "$view" 2>/dev/null | grep -qi 'Uninstall\\talpex' && return 0
  done
  return 1
}
unregistered() { ! registered; }

run --check "$tests" # makes the fresh prefix
before="$(files)"

run "$installer" /S "/D=$folder"
timeout 60 wineserver -w || true
after="$(files)"
made="$(comm -13 <(echo "$before") <(echo "$after"))"
check "the installer puts the console into the folder chosen" test -f "$installed/bin/talpexMFD.exe"
for f in bin/talpex.exe bin/capturetest.exe bin/cabrix.dll bin/prnlink.dll bin/drenix.dll \
  bin/Qt6Widgets.dll bin/platforms/qwindows.dll bin/translations/qtbase_pt_BR.qm \
  include/talpex/cabrix.h lib/libcabrix.dll.a README.txt Uninstall.exe; do
  check "  and $f" test -f "$installed/$f"
done
check "a start-menu entry for the console" \
  bash -c "echo \"\$1\" | grep -q 'Start Menu/Programs/.*/Talpex MFD.lnk'" _ "$made"
check "the installation is in the system's list of programs" registered

check "the installed console shows its window" run "$tests/console_window_wine_test.exe" \
  "$folder\\bin\\talpexMFD.exe"
check "the installed capturetest.exe runs its whole sequence" \
  run --printer "$tests/capturetest_wine_test.exe" whole "$folder\\bin"
version="$(run "$installed/bin/talpex.exe" --version | tr -d '\r')"
check "the installed talpex.exe answers --version ($version)" test "${version#talpex }" != "$version"

run "$installed/Uninstall.exe" /S
# The uninstaller goes on in a copy of itself: wait for it to end.
timeout 120 wineserver -w || true
left="$(comm -12 <(echo "$made") <(files))"
check "the uninstaller removes every file it installed" test -z "$left"
[ -z "$left" ] || echo "$left" | sed 's/^/     left: /'
check "  and the folder" test ! -e "$installed"
check "  and the entry in the system's list of programs" unregistered
echo "$(echo "$made" | wc -l) files installed; $failures checks failed"
[ "$failures" = 0 ]
