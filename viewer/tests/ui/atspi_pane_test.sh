#!/usr/bin/env bash
# The viewer's pane read over the accessibility bus: a private session bus (which starts the AT-SPI bus
# and its registry on demand) and a virtual display, gone when the test ends. Usage: atspi_pane_test.sh VIEWER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24" /usr/bin/python3 "$here/atspi_pane_read.py" "$1"
