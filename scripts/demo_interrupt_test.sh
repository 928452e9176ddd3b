#!/usr/bin/env bash
# Interrupts the demo at several points as Ctrl-C does (SIGINT to its whole process group) and checks
# each time that it ended every process it started and left nothing under /tmp but the output it
# announced (which is then removed here).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release >/dev/null  # the demo's own build then has nothing left to do
tmp=${TMPDIR:-/tmp}
leftovers() { ls -d /tmp/orvnt-demo-* "$tmp"/xvfb-run.* "$tmp"/runtime-* 2>/dev/null | sort || true; }
failures=0
fail() { echo "FAIL ($1): $2"; failures=$((failures + 1)); }

# interrupt NAME PATTERN DELAY EARLY: starts the demo, waits for PATTERN in its output, DELAY seconds
# more, then interrupts it; EARLY 1: the demo must end before it shows the viewer's result.
interrupt() {
  local name=$1 pattern=$2 delay=$3 expect_early_end=$4 before log pid
  before=$(leftovers)
  log=$(mktemp)
  # In a session and process group of its own, with SIGINT handled as a terminal's Ctrl-C finds it (a
  # background job of a script starts with SIGINT ignored, which no trap could undo).
  env -u DISPLAY -u WAYLAND_DISPLAY python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setsid()
os.execvp("bash", ["bash", "scripts/demo.sh"])' >"$log" 2>&1 </dev/null &
  pid=$!
  for _ in $(seq 1200); do
    grep -q -- "$pattern" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -q -- "$pattern" "$log" || fail "$name" "the demo never printed '$pattern'"
  sleep "$delay"
  kill -INT -- "-$pid" 2>/dev/null || true
  for _ in $(seq 1200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$name" "the demo did not end within 2 minutes of the interrupt"
    kill -KILL -- "-$pid" 2>/dev/null || true
  fi
  local status=0
  wait "$pid" 2>/dev/null || status=$?
  if [ "$expect_early_end" = 1 ] && grep -q "the viewer's saved log" "$log"; then
    fail "$name" "the interrupt did not end the demo early (exit status $status)"
  fi
  local running
  running=$(pgrep -af -- "/tmp/orvnt-demo-" || true)
  [ -z "$running" ] || { fail "$name" "left running: $running"; pkill -KILL -f -- "/tmp/orvnt-demo-" || true; }
  local announced
  announced=$(sed -n "s|^picture of the viewer's window: \(.*\)/viewer.png$|\1|p" "$log")
  local new
  new=$(comm -13 <(echo "$before") <(leftovers) | grep -vx -- "${announced:-NONE}" || true)
  [ -z "$new" ] || { fail "$name" "left behind: $new"; echo "$new" | xargs rm -rf; }
  [ -z "$announced" ] || rm -rf "$announced"
  echo "$name: interrupted; nothing left running or behind"
  sed 's/^/    /' "$log" | tail -3
  rm -f "$log"
}

interrupt "during the set-up and build" "" 0.3 1
interrupt "right after -r" '$ ORVNTService -r' 0 1
interrupt "right after -r, a little later" '$ ORVNTService -r' 0.03 1
interrupt "while the viewer runs" "No display: the viewer runs under Xvfb" 1 1
interrupt "during the stop" "== Stop and remove the service" 0 0
[ "$failures" -eq 0 ] || { echo "$failures demo interrupt case(s) failed"; exit 1; }
echo "demo interrupts: 5 passed, 0 failed"
