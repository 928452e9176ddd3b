#!/usr/bin/env bash
# Installs the Windows Installer package in a fresh Wine prefix as an administrator would and runs the
# service with a stand-in engine through it; installs a rebuild of the same version and then a later
# version over it with the service running, and checks that each keeps the service running the same
# processes, the administrator's INI file and the log, with one entry in the uninstall list; removes the
# product, and checks that nothing is left running and nothing is left on disk but the INI file and the log.
# Usage: check_msi_lifecycle.sh PACKAGE.msi REBUILD.msi LATER.msi STANDIN.exe
set -euo pipefail
msi=$(realpath "$1") rebuild=$(realpath "$2") later=$(realpath "$3") standin=$(realpath "$4")
wine=/usr/lib/wine/wine64
export WINEPREFIX WINEDEBUG=-all
WINEPREFIX=$(mktemp -d /tmp/orvnt-msi-XXXXXX)
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
fail() {
  echo "installer check: $*" >&2
  [ -f "$folder/ORVNTService.log" ] && sed 's/^/  log: /' "$folder/ORVNTService.log" >&2
  exit 1
}
wait_for() {  # wait_for WHAT FILE TEXT: up to 60 s for FILE to hold TEXT
  for _ in $(seq 600); do grep -qs -- "$3" "$2" && return 0; sleep 0.1; done
  fail "$1 (no '$3' in $2)"
}
# The live Windows processes of this Wine prefix (not another prefix's, which a test run beside may
# have), one command line each.
prefix_processes() {
  for p in /proc/[0-9]*; do
    case "$(readlink "$p/exe" 2>/dev/null)" in *wine*) ;; *) continue ;; esac   # Wine's, not this script's
    grep -qzx "WINEPREFIX=$WINEPREFIX" "$p/environ" 2>/dev/null || continue
    [ "$(cut -d' ' -f3 "$p/stat" 2>/dev/null)" != Z ] || continue
    tr '\0' ' ' < "$p/cmdline" 2>/dev/null; echo
  done
}
running() { prefix_processes | grep -ciE "$1" || true; }

$wine cmd /c exit >/dev/null 2>&1 || true
folder="$WINEPREFIX/drive_c/Program Files/Orvandis"
service='C:\Program Files\Orvandis\ORVNTService.exe'

msiexec() {  # msiexec /i|/x PACKAGE: fails unless the installer says done, without a reboot
  local rc=0
  $wine msiexec "$1" "$($wine winepath -w "$2" 2>/dev/null)" /qn >/dev/null 2>&1 || rc=$?
  [ "$rc" = 0 ] || fail "msiexec $1 $(basename "$2") answered $rc"
}
products() {  # the number of entries in the uninstall list
  $wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    grep -c 'DisplayName.*Orvandis Pro' || true
}
# A per-user installation is refused, and leaves nothing.
rc=0
$wine msiexec /i "$($wine winepath -w "$msi" 2>/dev/null)" ALLUSERS="" /qn >/dev/null 2>&1 || rc=$?
[ "$rc" != 0 ] || fail "a per-user installation (ALLUSERS=\"\") was not refused"
[ ! -e "$folder/ORVNTService.exe" ] && [ "$(products)" = 0 ] || fail "a refused per-user installation left the product"
msiexec /i "$msi"
for file in ORVNTService.exe ORVNTService.ini OrvandisEnterpriseViewer.exe Vista.cjstyles NormalBlack2.ini \
            "Operators guide.html" "Operators guide, every setting.html" viewer-windows.png; do
  [ -f "$folder/$file" ] || fail "the package did not install $file"
done
# What the guide links to and shows is installed beside it.
while read -r link; do
  [ -f "$folder/${link//%20/ }" ] || fail "the guide refers to ${link//%20/ }, which is not installed"
done < <(grep -o '\(href\|src\)="[^"#:]*"' "$folder/Operators guide.html" | sed 's/^[a-z]*="//; s/"$//')
registry() { $wine reg query "$@" 2>/dev/null | tr -d '\r'; }
uninstall_key=$(registry 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s |
                awk '/^HKEY/ { key = $0 } /DisplayName.*Orvandis Pro/ { print key; exit }')
registry "$uninstall_key" /v InstallLocation | grep -qF 'C:\Program Files\Orvandis\' ||
  fail "no InstallLocation in the uninstall list"
registry 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\OrvandisEnterpriseViewer.exe' /ve |
  grep -qF 'C:\Program Files\Orvandis\OrvandisEnterpriseViewer.exe' || fail "no App Paths entry for the viewer"
grep -q $'\r$' "$folder/ORVNTService.ini" || fail "the sample INI file has no CR LF line ends"
event_source='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\ORVNTService'
registry "$event_source" /v EventMessageFile | grep -qF 'C:\Program Files\Orvandis\ORVNTService.exe' ||
  fail "the default service's event source is not registered"
registry "$event_source" /v EventMessageFile | grep -qw REG_SZ ||
  fail "the event source's EventMessageFile is not REG_SZ, the type -i gives it"
# The all-users Start menu on Windows; Wine puts it in the installing user's.
shortcut=$(find "$WINEPREFIX/drive_c" -path "*/Start Menu/Programs/Orvandis/Orvandis Pro Viewer.lnk" | head -n1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut for the viewer"

# The engine where its App Paths key says, and a second process added to the sample INI file.
engine="$WINEPREFIX/drive_c/Engine"
mkdir -p "$engine" && cp "$standin" "$engine/Orvandis.exe"
$wine reg add 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\Orvandis.exe' /ve /d 'C:\Engine' /f >/dev/null 2>&1
sed -i 's/^ProcCount=1\r$/ProcCount=2\r/' "$folder/ORVNTService.ini"
printf '[Process1]\r\nCommandLine=C:\\Engine\\Orvandis.exe C:\\Engine\\events 1\r\nPauseEnd=2000\r\n' >> "$folder/ORVNTService.ini"

$wine "$service" -i >/dev/null 2>&1
$wine "$service" -r ORVNTService >/dev/null 2>&1
wait_for "the engine did not start" "$engine/events" "start 0 "
wait_for "the second process did not start" "$engine/events" "start 1 "
grep -qx -- $'-FS' <(tr -d '\r' < "$engine/engine-args") || fail "the engine did not get -FS"
wait_for "the service's start was not logged" "$folder/ORVNTService.log" "Ran service ORVNTService."
[ "$(running 'ORVNTService')" -ge 1 ] || fail "the running service is not among the prefix's processes"

# Over the running service: a rebuild of the same version, then a later version. Each stops the
# service for the files and starts it again; neither removes it, nor touches the edited INI file.
for package in "$rebuild" "$later"; do
  : > "$engine/events"
  msiexec /i "$package"
  wait_for "the engine did not start again after $(basename "$package")" "$engine/events" "start 0 "
  wait_for "the second process did not start again after $(basename "$package")" "$engine/events" "start 1 "
  grep -q 'ProcCount=2' "$folder/ORVNTService.ini" && grep -q 'C:\\Engine\\events' "$folder/ORVNTService.ini" ||
    fail "$(basename "$package") overwrote the edited INI file"
  grep -q "Ran service ORVNTService." "$folder/ORVNTService.log" || fail "$(basename "$package") lost the log"
  [ "$(products)" = 1 ] || fail "after $(basename "$package") the uninstall list holds $(products) entries"
  $wine reg query 'HKLM\SYSTEM\CurrentControlSet\Services\ORVNTService' >/dev/null 2>&1 ||
    fail "$(basename "$package") removed the service"
done
[ "$(grep -c 'Ran service ORVNTService.' "$folder/ORVNTService.log")" = 3 ] ||
  fail "the service was not started exactly once by each installation"
cmp -s "$folder/ORVNTService.exe" "$(dirname "$later")/stage/Orvandis/ORVNTService.exe" ||
  fail "the later version did not replace ORVNTService.exe"

msiexec /x "$later"

grep -q "quit 0 " "$engine/events" && grep -q "quit 1 " "$engine/events" || fail "the processes were not asked to quit"
# The service's process may still be ending after it reported itself stopped.
for _ in $(seq 300); do [ "$(running 'ORVNTService|Orvandis\.exe')" = 0 ] && break; sleep 0.1; done
[ "$(running 'ORVNTService|Orvandis\.exe')" = 0 ] ||
  fail "still running 30 s after the removal: $(prefix_processes | grep -iE 'ORVNTService|Orvandis\.exe')"
! $wine reg query 'HKLM\SYSTEM\CurrentControlSet\Services\ORVNTService' >/dev/null 2>&1 || fail "the service is still installed"
[ ! -e "$(dirname "$shortcut")" ] || fail "the Start-menu folder is still there"
! $wine reg query "$event_source" >/dev/null 2>&1 || fail "the event source is still registered"
left=$(cd "$folder" && ls -A | sort | tr '\n' ' ')
[ "$left" = "ORVNTService.ini ORVNTService.log " ] || fail "removing the package left: $left"
echo "installer check: installed, ran the engine and a second process as a service, upgraded twice in place," \
     "removed; kept $left"
