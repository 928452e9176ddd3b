#!/usr/bin/env bash
# Sets up the machine, checks that no modules include each other, then builds and runs every test three times: the debug build, then under
# AddressSanitizer with UndefinedBehaviorSanitizer, then under ThreadSanitizer; then runs every fuzz target
# briefly (15 s each, or $ORVNT_FUZZ_SECONDS); then cross-builds the Windows version and runs its tests
# under Wine; then builds and checks the Debian package; last, interrupts the demo at several points.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
echo "== include graph =="
python3 scripts/include_graph.py
for preset in dev asan tsan; do
  echo "== $preset =="
  bash scripts/build.sh "$preset"
  ctest --preset "$preset" -j3   # most cases wait on processes and sockets, not on the processor
done
echo "== fuzz =="
bash scripts/fuzz.sh "${ORVNT_FUZZ_SECONDS:-15}"
echo "== windows (Wine) =="
bash scripts/wine_tests.sh
echo "== package =="
bash scripts/package.sh
echo "== demo interrupts =="
bash scripts/demo_interrupt_test.sh
