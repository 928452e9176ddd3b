#!/usr/bin/env bash
# Builds ORVNTService and shows its whole job in a temporary system root: installs a service that
# supervises a stand-in engine and two helpers, starts it, switches the engine to network logging and
# bounces it, stops and removes the service, prints the log, and checks that nothing is left running.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release >/dev/null

demo=$(mktemp -d /tmp/orvnt-demo-XXXXXX)
trap 'rm -rf "$demo"' EXIT
export ORVNT_ROOT="$demo/root" ORVNT_DEMO_LOG="$demo/engine.txt"
mkdir -p "$demo/opt/orvandis" "$demo/opt/engine" "$ORVNT_ROOT"
host="$demo/opt/orvandis/ORVNTService"
cp build/release/service/ORVNTService "$host"
cp testing/standin_engine.sh "$demo/opt/engine/Orvandis.exe"

key="$ORVNT_ROOT/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/App Paths"
mkdir -p "$key"
echo "=$demo/opt/engine" > "$key/Orvandis.exe.key"

cat > "$demo/opt/orvandis/ORVNTService.ini" <<INI
[Settings]
ServiceName=OrvandisDemo
ProcCount=3
CheckProcess=1

[Process0]
CommandLine = REGISTRY
WorkingDir=REGISTRY
Restart=Yes

[Process1]
CommandLine=sleep 600
PauseEnd=200

[Process2]
CommandLine=sh -c "sleep 600 & sleep 600"
Restart=Y
INI

step() { printf '\n== %s\n' "$*"; }
run() { echo "\$ ORVNTService $*"; "$host" "$@"; }
processes() { ps -eo pid,pgid,args | grep -E "[O]rvandis.exe|[s]leep 600|[o]pt/orvandis/ORVNTService" || true; }

step "Install and start the service"
run -i
run -r OrvandisDemo
sleep 1
processes

step "Switch the engine to network logging, then bounce it (slot 0)"
run -l
grep -n CommandLine "$demo/opt/orvandis/ORVNTService.ini"
run -b 0
sleep 0.5
processes

step "Restart every process (bounce 127)"
run -b 127
sleep 1
processes

step "Stop and remove the service"
run -k OrvandisDemo
run -u
sleep 0.5
left=$(processes)
if [ -n "$left" ]; then echo "left running:"; echo "$left"; exit 1; fi
echo "no process left running"

step "What the engine saw"
cat "$ORVNT_DEMO_LOG"
step "The service host's log ($demo/opt/orvandis/ORVNTService.log)"
tr -d '\r' < "$demo/opt/orvandis/ORVNTService.log"
