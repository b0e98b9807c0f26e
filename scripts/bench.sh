#!/usr/bin/env bash
# Builds what the benchmark needs and runs it: the toolkit against the printer
# emulator pacing its output at 115200 and 9600 baud, and at 115200 through a
# real ser2net (RFC 2217 on loopback). Prints one table, then the table of
# talpex serve (talpex-serve-bench).
#   scripts/bench.sh             the full run (a few minutes, and some ten for the service)
#   scripts/bench.sh --quick     a short run, to see that it works
#   scripts/bench.sh --open-only   only the port's opening on a quiet line, at 115200 and 9600
#   scripts/bench.sh --serve-only  only talpex serve's table (with --quick: a short run)
#   scripts/bench.sh --windows   the Windows package's rows: the console's start
#                                under Wine, the installer's size (bench/windows.sh)
# Never part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --windows ]; then exec bash bench/windows.sh; fi
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target talpex-bench talpex-serve-bench
serve_args=()
case " $* " in *" --quick "*) serve_args=(--quick) ;; esac
case " $* " in
  *" --serve-only "*) ;;
  *)
    args=()
    for a in "$@"; do [ "$a" = "--serve-only" ] || args+=("$a"); done
    build/bin/talpex-bench "${args[@]}"
    case " $* " in *" --big-only "* | *" --idle-only "* | *" --open-only "*) exit 0 ;; esac
    ;;
esac
exec build/bin/talpex-serve-bench "${serve_args[@]}"
