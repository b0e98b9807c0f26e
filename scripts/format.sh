#!/usr/bin/env bash
# Formats every C and C++ source of the project with the committed style.
# With --check, changes nothing and fails when a file is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
if [ "${1:-}" = "--check" ]; then mode=(--dry-run --Werror); fi
git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.hpp' '*.c' | xargs -r clang-format "${mode[@]}"
