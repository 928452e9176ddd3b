#!/usr/bin/env bash
# Builds the viewer, runs it under Xvfb (a virtual X display) connected to the stand-in engine, and
# saves a picture of its window with the engine's first lines to docs/viewer.png (or the path given).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/viewer.png}"
bash scripts/setup.sh
bash scripts/build.sh release >/dev/null
viewer=build/release/viewer/ui/OrvandisEnterpriseViewer
grab=build/release/testing/screen_grab
engine=build/release/testing/standin_engine
mkdir -p "$(dirname "$out")"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ORVNT_ENGINE_PORT=$port "$engine" -FSL & engine_pid=$!
trap 'kill $engine_pid 2>/dev/null; wait $engine_pid 2>/dev/null; rm -rf "$runtime"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" "127.0.0.1:$4" & viewer=$!
  for _ in $(seq 50); do sleep 0.2; "$2" "$3" && break; done   # the window needs a moment to map
  sleep 3; "$2" "$3"                                           # a few of the engine lines, one every 0.2 s
  kill $viewer; wait $viewer 2>/dev/null || true
' _ "$viewer" "$grab" "$out" "$port"
echo "screenshot: $out"
