#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test three times: the debug build, then under
# AddressSanitizer with UndefinedBehaviorSanitizer, then under ThreadSanitizer; last, builds and checks
# the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
for preset in dev asan tsan; do
  echo "== $preset =="
  bash scripts/build.sh "$preset"
  ctest --preset "$preset" -j2
done
echo "== package =="
bash scripts/package.sh
