#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: the debug build, then the whole suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
for preset in dev asan; do
  echo "== $preset =="
  bash scripts/build.sh "$preset"
  ctest --preset "$preset" -j2
done
