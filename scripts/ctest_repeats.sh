#!/usr/bin/env bash
# Runs a ctest command (with --repeat until-pass:N) and, after its own output, names every case that
# failed or timed out and then passed on a repeat: a case that fails only sometimes is seen, not hidden
# by the repeat. Exits with ctest's status.
# Usage: scripts/ctest_repeats.sh ctest ARGS...
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
# A failed run of a case: "Test #12: Name ....***Failed" (or Timeout, Exception), with or without "k/n ".
failed_once=$(grep -aE 'Test +#[0-9]+: [^ ]+ .*\*\*\*(Failed|Timeout|Exception)' "$log" |
              sed -E 's/.*Test +#[0-9]+: ([^ ]+) .*/\1/' | sort -u)
failed_last=$(sed -n '/^The following tests FAILED:/,$p' "$log" | sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) .*/\1/p' | sort -u)
repeated=$(comm -23 <(printf '%s\n' "$failed_once" | sed '/^$/d') <(printf '%s\n' "$failed_last" | sed '/^$/d'))
if [ -n "$repeated" ]; then
    echo
    echo "REPEATED after a failure, passed on a later run (look at the first run's output above):"
    printf '  %s\n' $repeated
fi
exit "$status"
