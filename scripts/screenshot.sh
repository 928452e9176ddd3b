#!/usr/bin/env bash
# Builds the viewer, runs it under Xvfb (a virtual X display) connected to the stand-in engine, and
# saves a picture of its window with the engine's first lines to docs/viewer.png (or the path given).
# With --windows: the Win32 viewer under Wine instead, to docs/viewer-windows.png.
set -euo pipefail
cd "$(dirname "$0")/.."
windows=false
if [ "${1:-}" = --windows ]; then windows=true; shift; fi
bash scripts/setup.sh
bash scripts/build.sh release >/dev/null
grab=build/release/testing/screen_grab
engine=build/release/testing/standin_engine
runtime=$(mktemp -d)
cleanup=(rm -rf "$runtime")
if $windows; then
  out="${1:-docs/viewer-windows.png}"
  bash scripts/build.sh windows-release >/dev/null
  viewer=(/usr/lib/wine/wine64 build/windows-release/bin/OrvandisEnterpriseViewer.exe)
  export WINEPREFIX="$runtime/wine" WINEDEBUG=-all
  /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
  # Wine's desktop takes the display it finds when it starts: this one ends before the viewer starts
  # hers under the virtual display.
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  /usr/lib/wine/wineserver -w 2>/dev/null || true
  settle=8   # Wine takes a while to start its desktop
else
  out="${1:-docs/viewer.png}"
  viewer=(build/release/viewer/ui/OrvandisEnterpriseViewer)
  settle=3
fi
mkdir -p "$(dirname "$out")"
export XDG_RUNTIME_DIR="$runtime"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ORVNT_ENGINE_PORT=$port "$engine" -FSL & engine_pid=$!
trap 'kill $engine_pid 2>/dev/null; wait $engine_pid 2>/dev/null; /usr/lib/wine/wineserver -k 2>/dev/null || true; "${cleanup[@]}"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  grab=$1 out=$2 port=$3 settle=$4; shift 4
  "$@" "127.0.0.1:$port" & viewer=$!
  for _ in $(seq 50); do sleep 0.2; "$grab" "$out" 2>/dev/null && break; done   # the window needs a moment to map
  sleep "$settle"; "$grab" "$out"                                                # a few of the engine lines, one every 0.2 s
  kill $viewer; wait $viewer 2>/dev/null || true
' _ "$grab" "$out" "$port" "$settle" "${viewer[@]}"
echo "screenshot: $out"
