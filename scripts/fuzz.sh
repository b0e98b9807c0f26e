#!/usr/bin/env bash
# Coverage-guided fuzzing (libFuzzer, with the address and undefined-behaviour
# sanitizers) of every parser that takes bytes from outside: the serial
# library's reception and the frame text decoding, the three reply decoders,
# the capture's block rule, the emulator's command parser and frame receiver.
#
#   scripts/fuzz.sh                 each target for 60 seconds, one after the other
#   scripts/fuzz.sh 600             each target for ten minutes
#   scripts/fuzz.sh 30 capture ...  only the named targets (fuzz/<name>_fuzzer.cpp)
#
# Each run starts from the committed corpus (fuzz/corpus/<name>) and from what
# earlier runs found (build-fuzz/fuzz/found/<name>, where new inputs go). A
# crash, a hang of more than 10 s or a broken check leaves its input in
# build-fuzz/fuzz/<name>-crash-* (or -timeout-*, -oom-*) and makes the script
# fail; replay it with build-fuzz/bin/<name>_fuzzer <that file>.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
[ $# -gt 0 ] && shift
case "$seconds" in '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [seconds] [target...]" >&2; exit 2 ;; esac

bash scripts/install-deps.sh
mkdir -p build-fuzz
if ! { cmake --preset fuzz && cmake --build --preset fuzz -j 2; } >build-fuzz/build.log 2>&1; then
  cat build-fuzz/build.log >&2
  exit 1
fi

out=build-fuzz/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in build-fuzz/bin/*_fuzzer; do targets+=("$(basename "$f" _fuzzer)"); done
fi

failed=()
for t in "${targets[@]}"; do
  bin="build-fuzz/bin/${t}_fuzzer"
  if [ ! -x "$bin" ]; then echo "no fuzz target named $t" >&2; exit 2; fi
  mkdir -p "$out/found/$t"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$out/$t-")
  [ -f "fuzz/$t.dict" ] && args+=(-dict="fuzz/$t.dict")
  log="$out/$t.log"
  if "$bin" "${args[@]}" "$out/found/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "$t: passed, $runs inputs in ${seconds}s, $cov edges, $(ls "$out/found/$t" | wc -l) inputs kept"
  else
    echo "$t: FAILED, see $log"
    grep -E 'ERROR|broken|SUMMARY|Test unit written' "$log" | head -5 | sed 's/^/    /'
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
