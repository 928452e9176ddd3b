#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer) and runs each for a bounded time: fuzz.sh [SECONDS [TARGET...]]
# (default 60 seconds each, every target). Each target starts from its seeds in fuzz/corpus/ and the
# inputs that once failed in fuzz/regressions/; what it learns stays in build/fuzz/work/. An input that
# fails is copied to fuzz/regressions/<target>/, where the test builds replay it from then on, and the
# script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(profile command_line ini_rewrite app_paths receive_framing log_text pane_store error_text)

failed=()
for t in "${targets[@]}"; do
  work=build/fuzz/work/$t findings=build/fuzz/findings/$t
  mkdir -p "$work" "$findings"
  if build/fuzz/fuzz/${t}_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$findings/" "$work" "fuzz/corpus/$t" "fuzz/regressions/$t" >"build/fuzz/$t.log" 2>&1; then
    echo "$t: $(grep -E '^stat::number_of_executed_units' "build/fuzz/$t.log" | awk '{print $2}') runs in ${seconds} s, corpus $(ls "$work" | wc -l) inputs, nothing found"
  else
    echo "$t: FAILED (build/fuzz/$t.log)"
    for found in "$findings"/*; do
      [ -e "$found" ] || continue
      cp "$found" "fuzz/regressions/$t/" && echo "  kept as fuzz/regressions/$t/$(basename "$found")"
    done
    failed+=("$t")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzzing found failures in: ${failed[*]}"; exit 1; }
