#!/usr/bin/env bash
# Cross-builds the Windows product (mingw-w64, preset windows-release: optimised and stripped, as it
# ships) and runs its tests under Wine in a fresh, temporary Wine prefix: the service host against the
# real service manager, the viewer's engine against the real Winsock, and the viewer's Win32 window on a
# virtual display. Then checks what ships, packs the installer and the zip, and installs, runs and
# removes the installer in a Wine prefix of its own. (The windows preset is the same with debug
# information, for gdb: ctest --preset windows runs the same tests.)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/orvnt-wine-XXXXXX)
export WINEDEBUG=-all
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true   # creates the prefix once
# A case that fails or times out runs once more: Wine itself now and then hangs a process that does
# nothing of ours (seen on a FormatMessageA call alone), and under a loaded machine a whole-service
# restart has missed its second start twice without a trace we could reproduce. The first failure stays
# in the output, with the service's log, and each case that passed only on its repeat is named at the
# end of the run as REPEATED; a real fault fails twice.
# A failed run's own output is printed: the log that ctest keeps is the last run's, and a case that
# passes on its repeat would otherwise leave no word of why it failed.
bash scripts/ctest_repeats.sh ctest --preset windows-release -j2 --repeat until-pass:2 --output-on-failure -LE windows_ui "$@"
# The viewer's window tests need a display. Wine's desktop process takes the display (or none) that it
# finds when it starts and lasts as long as the Wine server: both start again under a virtual X display.
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w 2>/dev/null || true
xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/ctest_repeats.sh \
  ctest --preset windows-release -j2 --repeat until-pass:2 --output-on-failure -L windows_ui "$@"
bash packaging/windows/check_release.sh build/windows-release/bin ORVNTService.exe OrvandisEnterpriseViewer.exe
# The installer's check upgrades in place twice: over a package of this tree, a rebuild of it (same
# version), then the same tree built as a later version (its programs' file version raised too, so that
# the installer replaces them as it would a real release's).
bash packaging/windows/make_packages.sh build/windows-release
cp build/windows-release/Orvandis-1.01-x64.msi build/windows-release/Orvandis-1.01-x64-first.msi
bash packaging/windows/make_packages.sh build/windows-release
cmake --preset windows-release -B build/windows-later -DORVNT_FILE_VERSION=1,1,1,0 >/dev/null
cmake --build build/windows-later --target ORVNTService OrvandisEnterpriseViewer
bash packaging/windows/make_packages.sh build/windows-later 1.1.1
bash packaging/windows/check_msi_lifecycle.sh build/windows-release/Orvandis-1.01-x64-first.msi \
  build/windows-release/Orvandis-1.01-x64.msi build/windows-later/Orvandis-1.1.1-x64.msi \
  build/windows-release/bin/standin_process.exe
