#!/usr/bin/env bash
# Builds the viewer, runs it under Xvfb (a virtual X display) and saves a picture of its window at its
# start-up layout to docs/viewer.png (or the path given).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/viewer.png}"
bash scripts/setup.sh
bash scripts/build.sh release >/dev/null
viewer=build/release/viewer/ui/OrvandisEnterpriseViewer
grab=build/release/testing/screen_grab
mkdir -p "$(dirname "$out")"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" & viewer=$!
  for _ in $(seq 50); do sleep 0.2; "$2" "$3" && break; done   # the window needs a moment to map
  sleep 1; "$2" "$3"
  kill $viewer; wait $viewer 2>/dev/null || true
' _ "$viewer" "$grab" "$out"
echo "screenshot: $out"
