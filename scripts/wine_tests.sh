#!/usr/bin/env bash
# Cross-builds the Windows version (mingw-w64) and runs its tests under Wine in a fresh, temporary Wine
# prefix. So far: the viewer's engine tests, against the real Winsock as Wine gives it.
set -euo pipefail
cd "$(dirname "$0")/.."
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
for p in g++-mingw-w64-x86-64-posix wine64; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "$p"
done
cmake --preset windows >/dev/null
cmake --build --preset windows
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/orvnt-wine-XXXXXX)
export WINEDEBUG=-all
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true   # creates the prefix once
ctest --preset windows -j2 "$@"
