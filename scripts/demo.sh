#!/usr/bin/env bash
# Builds both programs and runs the whole system on this machine, in a temporary system root:
# ORVNTService installed and started as a service that supervises a stand-in engine in network logging,
# and the viewer connected to the engine's port. With a display the viewer's window opens (close it to
# end the demo); without one the viewer runs under Xvfb and leaves a picture of its window and its saved
# log. At the end, or on Ctrl-C, the service is stopped and removed and no process is left running.
set -euo pipefail
cd "$(dirname "$0")/.."
# An interrupt ends the script after the command it interrupts, even one (a build tool) that handles the
# signal itself and exits as if nothing happened.
trap 'exit 130' INT TERM
bash scripts/setup.sh
bash scripts/build.sh release >/dev/null
build=$PWD/build/release
service=OrvandisDemo

demo=$(mktemp -d /tmp/orvnt-demo-XXXXXX)
out=${ORVNT_DEMO_OUT:-}
made_out=   # set once the output folder is made here
announced=  # set once the output is announced: until then, an output folder made here goes at the end
export ORVNT_ROOT="$demo/root"
host="$demo/opt/orvandis/ORVNTService"
mkdir -p "$demo/opt/orvandis" "$demo/opt/engine" "$ORVNT_ROOT"
cp "$build/service/ORVNTService" "$host"
cp "$build/testing/standin_engine" "$demo/opt/engine/Orvandis.exe"

# The engine's App Paths entry names its folder.
key="$ORVNT_ROOT/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/App Paths"
mkdir -p "$key"
echo "=$demo/opt/engine" > "$key/Orvandis.exe.key"

# The stand-in engine serves on 2000, or on the next free port (it reads ORVNT_ENGINE_PORT, which the
# slot's Environment key gives it: a service's programs never get the environment of whoever started it).
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=2000
while port_taken $port; do port=$((port + 1)); done

cat > "$demo/opt/orvandis/ORVNTService.ini" <<INI
[Settings]
ServiceName=$service
ProcCount=1
CheckProcess=1

[Process0]
CommandLine = REGISTRYLOG
WorkingDir=REGISTRY
PauseEnd=2000
Restart=Yes
Environment=ORVNT_ENGINE_PORT=$port
INI

step() { printf '\n== %s\n' "$*"; }
run() { echo "\$ ORVNTService $*"; "$host" "$@"; }
left_running() { pgrep -af -- "$demo/" || true; }

viewer=
cleanup() {
  local status=$?
  # Nothing interrupts the clean-up itself: a second Ctrl-C would leave the service running.
  trap '' INT TERM
  trap - EXIT
  [ -z "$viewer" ] || kill "$viewer" 2>/dev/null || true
  wait 2>/dev/null || true
  step "Stop and remove the service"
  run -k "$service" || true
  run -u || true
  for _ in $(seq 50); do [ -z "$(left_running)" ] && break; sleep 0.1; done
  # An interrupt can come before the service answers its controls (right after -r): whatever of it
  # still runs is ended here, so nothing outlives the demo's folder.
  if [ -n "$(left_running)" ]; then
    pkill -TERM -f -- "$demo/" 2>/dev/null || true
    for _ in $(seq 50); do [ -z "$(left_running)" ] && break; sleep 0.1; done
    pkill -KILL -f -- "$demo/" 2>/dev/null || true
    for _ in $(seq 50); do [ -z "$(left_running)" ] && break; sleep 0.1; done
  fi
  local left
  left=$(left_running)
  if [ -n "$left" ]; then
    echo "left running:"; echo "$left"; status=1
  else
    echo "no process left running"
  fi
  if [ -f "$demo/opt/orvandis/ORVNTService.log" ]; then
    step "The service host's log"
    tr -d '\r' < "$demo/opt/orvandis/ORVNTService.log"
  fi
  rm -rf "$demo"
  if [ -n "$made_out" ] && [ -z "$announced" ]; then
    rm -rf "$out"
  fi
  exit "$status"
}
trap cleanup EXIT

step "Install and start the service; it starts the engine (network logging, port $port)"
grep -n . "$demo/opt/orvandis/ORVNTService.ini"
run -i
run -r "$service"
for _ in $(seq 100); do port_taken $port && break; sleep 0.1; done
port_taken $port || { echo "the engine does not serve on port $port"; exit 1; }
pgrep -af -- "$demo/"

# The viewer runs in its own folder, where its skin files are.
cd "$build/viewer/ui"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  step "The viewer, connected to 127.0.0.1:$port: close its window to end the demo"
  ./OrvandisEnterpriseViewer "127.0.0.1:$port" &
  viewer=$!
  wait "$viewer" || true
  viewer=
else
  step "No display: the viewer runs under Xvfb, connects to 127.0.0.1:$port and saves its log"
  if [ -z "$out" ]; then
    out=$(mktemp -d /tmp/orvnt-demo-output-XXXXXX)
    made_out=1
  elif [ ! -d "$out" ]; then
    mkdir -p "$out"
    made_out=1
  fi
  # The viewer's runtime folder and the X authority live in the demo's folder, which goes at the end
  # whatever happens (a runtime folder must be private: the output folder may not be).
  export XDG_RUNTIME_DIR="$demo/runtime"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  xvfb-run -a -f "$demo/xauthority" -s "-screen 0 1280x1024x24" \
    "$build/testing/viewer_snapshot" "127.0.0.1:$port" " Orvandis[" "$out/viewer.png" "$out/viewer-log.txt"
  tr -d '\r' < "$out/viewer-log.txt"
  echo
  echo "picture of the viewer's window: $out/viewer.png"
  echo "the viewer's saved log:         $out/viewer-log.txt"
  announced=1
fi
