#!/usr/bin/env bash
# Builds what the benchmark needs and runs it: the toolkit against the printer
# emulator pacing its output at 115200 and 9600 baud, and at 115200 through a
# real ser2net (RFC 2217 on loopback). Prints one table.
#   scripts/bench.sh             the full run (a few minutes)
#   scripts/bench.sh --quick     a short run, to see that it works
# Never part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target talpex-bench
exec build/bin/talpex-bench "$@"
