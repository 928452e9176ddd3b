#!/usr/bin/env bash
# The real viewer's command line without a display: --help and --version answer, an argument it cannot
# take is refused with status 2, and a window without a display is refused with status 1, never an abort.
set -u
viewer=$1
page=${2:-}
fail=0
check() {  # check WHAT WANT_STATUS WANT_TEXT ARGS...
    local what=$1 want=$2 text=$3; shift 3
    local out status
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$viewer" "$@" 2>&1); status=$?
    if [ "$status" != "$want" ] || [[ "$out" != *"$text"* ]]; then
        echo "FAIL $what: status $status (want $want), output: $out"; fail=1
    fi
}
check help 0 "--open FILE     show the log file FILE" --help
check short-help 0 "usage: OrvandisEnterpriseViewer" -h
check version 0 "OrvandisEnterpriseViewer 1.01" --version
check unknown 2 "unknown switch --bogus" --bogus
check qt-option-kept 2 "unknown switch --bogus" -style fusion --bogus
check no-display 1 "no display to show the window on" 127.0.0.1:2000
check help-after-qt-option 0 "usage:" -reverse --help
# The manual page lists every option --help lists.
if [ -n "$page" ]; then
    for option in $(env -u DISPLAY "$viewer" --help | sed -n 's/^  \(--\?[a-z][a-z-]*\).*/\1/p'); do
        grep -q -- "$(printf '%s' "$option" | sed 's/-/\\\\-/g')" "$page" || { echo "FAIL manual page: no $option"; fail=1; }
    done
fi
exit $fail
