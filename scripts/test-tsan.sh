#!/usr/bin/env bash
# The threaded tests under ThreadSanitizer (preset tsan): the serial
# library's (its workings, and its exported calls loaded as a host loads them)
# and the printer emulator's link side (its threads, and both ends of the
# line against each other). Any report fails the run. Extra arguments go to
# every test program (e.g. --gtest_filter=Framing*).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
programs=(cabrix_core_tests cabrix_api_tests velto_emulator_tests)
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j 2 --target "${programs[@]}"

export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:history_size=4"
failed=()
for p in "${programs[@]}"; do
  echo "== $p"
  if ! (cd build-tsan && "bin/$p" --gtest_brief=1 "$@"); then failed+=("$p"); fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed under ThreadSanitizer: ${failed[*]}" >&2
  exit 1
fi
echo "All passed, with no ThreadSanitizer report"
