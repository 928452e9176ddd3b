#!/usr/bin/env bash
# Checks an installed tree: check_install.sh ROOT PREFIX DATA_DIR LOGROTATE_FILE, where ROOT is the
# DESTDIR (or an unpacked package) and the rest are the paths as the installed system sees them.
# Besides the layout it runs the installed service host on its sample INI file.
set -euo pipefail
root=$1 prefix=$2 data=$3 logrotate=$4
fail() { echo "install check: $*" >&2; exit 1; }
exists() { [ -f "$root$1" ] || fail "missing $1"; }

for program in ORVNTService OrvandisEnterpriseViewer; do
  [ -x "$root$prefix/$program" ] || fail "missing program $prefix/$program"
done
for file in Vista.cjstyles NormalBlack2.ini ORVNTService.ini; do exists "$prefix/$file"; done
# It may hold the account's password: readable by its owner alone.
[ "$(stat -c %a "$root$prefix/ORVNTService.ini")" = 600 ] || fail "ORVNTService.ini is not mode 0600"
exists "$prefix/share/doc/orvandis/operators-guide.md"
exists "$prefix/share/doc/orvandis/examples/orvandis.service"
exists "$logrotate"
exists "$data/icons/hicolor/scalable/apps/orvandis-viewer.svg"
desktop="$data/applications/orvandis-viewer.desktop"
exists "$desktop"
grep -qx "Exec=$prefix/OrvandisEnterpriseViewer" "$root$desktop" || fail "$desktop does not start the installed viewer"
grep -qx "Icon=orvandis-viewer" "$root$desktop" || fail "$desktop names another icon"
grep -q "^$prefix/ORVNTService.log {" "$root$logrotate" || fail "$logrotate rotates another file"
grep -q "ExecStart=$prefix/ORVNTService -r ORVNTService" "$root$prefix/share/doc/orvandis/examples/orvandis.service" ||
  fail "the systemd unit starts another program"
# systemd supervises the host itself and hands it the unit's control group.
for key in Type=forking PIDFile=/var/lib/orvnt/services/orvntservice/host.pid Restart=on-failure Delegate=yes; do
  grep -qx "$key" "$root$prefix/share/doc/orvandis/examples/orvandis.service" || fail "the systemd unit lacks $key"
done
if command -v systemd-analyze >/dev/null; then
  unit=$(mktemp -d)/orvandis.service
  sed "s|$prefix/ORVNTService|$root$prefix/ORVNTService|" "$root$prefix/share/doc/orvandis/examples/orvandis.service" > "$unit"
  out=$(systemd-analyze verify "$unit" 2>&1) || fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
  rm -rf "$(dirname "$unit")"
fi

# The sample INI file works with the logging switch: -l rewrites the engine's line, -n takes it back.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root$prefix/ORVNTService" "$root$prefix/ORVNTService.ini" "$work/"
ORVNT_ROOT="$work/root" "$work/ORVNTService" -l
grep -q "^CommandLine = REGISTRYLOG" "$work/ORVNTService.ini" || fail "-l did not switch the sample INI file"
grep -q "Updating ORVNTService.ini for Network Logging" "$work/ORVNTService.log" || fail "-l wrote no log entry"
ORVNT_ROOT="$work/root" "$work/ORVNTService" -n
# (the rewrite writes Windows line ends)
cmp -s <(tr -d '\r' < "$work/ORVNTService.ini") "$root$prefix/ORVNTService.ini" || fail "-n did not give the sample INI file back"
echo "install check: $root$prefix as expected"
