#!/usr/bin/env bash
# A program's manual page, as man shows it, against the program itself: every
# option the page names is one the program's --help lists, and every exit
# code the page gives is the one the program ends with in that case.
# Usage: manual_page_test.sh PROGRAM
# Environment (set by the test's definition): TALPEX_BUILD_DIR, and for
# capturetest STUB_LIBRARY and STUB_WITHOUT_CAPTTXT (substitute capture
# libraries: a whole one that records its calls and answers as answers.txt
# says, and one without CaptTxtDllECF).
set -euo pipefail

program=$1
bin="$TALPEX_BUILD_DIR/bin"
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/test_folder.sh" man

page=$(LC_ALL=C.UTF-8 MANWIDTH=200 MANROFFOPT='-rHY=0' man -l "$TALPEX_BUILD_DIR/packaging/man/$program.1" 2>/dev/null |
  sed 's/\xe2\x80\x90/-/g') || fail "man -l could not read the page"
# The page's section NAME, its lines up to the next section.
section() { awk -v s="$1" '/^[A-Z]/ { on = ($0 == s); next } on' <<<"$page"; }
# The long options a text names, one a line.
options() { grep -oE -- '--[a-z][a-z0-9-]*' | sed 's/=.*//' | sort -u; }

# Every option the page names is in the program's help.
check_options() { # the help of the program (and its subcommands)
  local named missing
  named=$(options <<<"$page")
  missing=$(comm -23 <(echo "$named") <(options <<<"$1"))
  [ -z "$missing" ] || fail "it names options the program does not have: $missing"
}

# The exit codes: "CODE meaning" lines as the page gives them, against runs.
check_exit() { # code, what the run is, command...
  local code=$1 what=$2 status=0
  shift 2
  "$@" >"$work/out" 2>&1 </dev/null || status=$?
  [ "$status" = "$code" ] || fail "$what ended with $status, the page says $code: $(cat "$work/out")"
}

case "$program" in
  velto-emu)
    check_options "$("$bin/velto-emu" --help)"
    text=$(tr -s ' \n' ' ' <<<"$page")
    for line in "0 ended by a signal" "1 could not start" "2 a bad command line"; do
      grep -qF -- "$line" <<<"$text" || fail "its exit codes do not say '$line'"
    done
    check_exit 2 "an unknown option" "$bin/velto-emu" --no-such-option
    check_exit 1 "a paper file in a missing folder" \
      "$bin/velto-emu" --no-pace --paper "$work/missing/paper.txt"
    # Ended by a signal once it serves.
    coproc EMU { exec "$bin/velto-emu" --no-pace 2>"$work/emu.log"; }
    emu_pid=$EMU_PID
    read -r -t 20 _ <&"${EMU[0]}" || fail "the emulator did not start: $(cat "$work/emu.log")"
    kill -TERM "$emu_pid"
    status=0
    wait "$emu_pid" || status=$?
    emu_pid=""
    [ "$status" = 0 ] || fail "ended by SIGTERM with $status, the page says 0"
    ;;
  talpex)
    help=$("$bin/talpex" --help)
    for sub in $(sed -n '/^Subcommands:/,/^$/p' <<<"$help" | awk 'NR > 1 && NF { print $1 }'); do
      help+=$'\n'$("$bin/talpex" "$sub" --help)
    done
    check_options "$help"
    # The page's exit codes are the help's, and the ones a run without a
    # printer can show are the program's.
    # "CODE meaning" lines, from the help's table to the next heading.
    codes() { sed -n '/Exit codes:/,/^[A-Z]/p' | grep -E '^ +[0-9]+ ' | sed 's/^ *//; s/  */ /g' | sort -u; }
    [ "$(codes <<<"$page")" = "$("$bin/talpex" --help | codes)" ] ||
      fail "its exit codes are not the program's: $(codes <<<"$page")"
    codes <<<"$page" | grep -qx '2 bad arguments' || fail "exit code 2 is not 'bad arguments'"
    check_exit 2 "a reading type that does not exist" "$bin/talpex" totals Z
    codes <<<"$page" | grep -qx '4 the port could not be opened' || fail "exit code 4"
    check_exit 4 "a port that does not exist" env "CABRIX_COM1=$work/none" "$bin/talpex" send 23
    ;;
  capturetest)
    # The page's codes, each with the first words of its meaning.
    listed=$(section "EXIT STATUS" | grep -E '^ +[0-9]+ ' | awk '{ print $1 }' | tr '\n' ' ')
    [ "$listed" = "0 1 2 3 4 5 " ] || fail "its exit codes are '$listed'"
    meaning() { section "EXIT STATUS" | awk -v c="$1" '$1 ~ /^[0-9]+$/ { on = ($1 == c) } on' | tr -s ' \n' ' '; }
    # One folder per run: capturetest loads the library beside it.
    run() { # code, what, library or "", answers, message the page must give
      local code=$1 what=$2 library=$3 answers=$4 message=$5 dir
      dir=$(mktemp -d "$work/run-XXXXXX")
      cp "$bin/capturetest" "$dir/"
      [ -z "$library" ] || cp "$library" "$dir/libdrenix.so"
      [ -z "$answers" ] || echo "$answers" >"$dir/answers.txt"
      check_exit "$code" "$what" env -u DISPLAY -u WAYLAND_DISPLAY "$dir/capturetest"
      [ -z "$message" ] || grep -qF -- "$message" "$work/out" ||
        fail "$what did not say '$message': $(cat "$work/out")"
      meaning "$code" | tr -d '\n' | sed 's/ //g' | grep -qF -- "$(tr -d ' ' <<<"$message")" ||
        fail "exit code $code does not say '$message': $(meaning "$code")"
    }
    run 0 "a whole run" "$STUB_LIBRARY" "" ""
    run 1 "a run without the capture library" "" "" "NAO ENCONTRADAS no mesmo diretório"
    run 2 "a library without CaptTxtDllECF" "$STUB_WITHOUT_CAPTTXT" "" "DLL INCONSISTENTE - FUNÇÃO"
    run 3 "a failed OpenDllECF" "$STUB_LIBRARY" "OpenDllECF 1 0" "erro no retorno de OpenECF()"
    run 4 "a failed CaptBinDllECF" "$STUB_LIBRARY" "CaptBinDllECF 1 0" "erro no retorno de CaptBinDllECF()"
    run 5 "a failed CaptTxtDllECF" "$STUB_LIBRARY" "CaptTxtDllECF 1 0" "erro no retorno de CaptTxtDllECF()"
    ;;
  *) fail "no check for this program" ;;
esac
echo "man $program: its options and exit codes are the program's"
