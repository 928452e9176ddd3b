#!/usr/bin/env bash
# Installs the Debian package on this machine, runs services from it, rotates its log, removes and
# purges it, and checks what each step leaves: check_package_lifecycle.sh DEB. It needs root and a
# machine without the package, /opt/orvandis and /var/lib/orvnt (it skips otherwise, saying why), and
# leaves the machine as it found it.
set -euo pipefail
deb=$(realpath "$1")
fail() { echo "package lifecycle check: $*" >&2; exit 1; }
skip() { echo "package lifecycle check skipped: $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "needs root"
dpkg-query -W -f='${Status}' orvandis 2>/dev/null | grep -q "installed" && skip "the package is installed here"
[ ! -e /opt/orvandis ] || skip "/opt/orvandis exists"
[ ! -e /var/lib/orvnt ] || skip "/var/lib/orvnt exists"

dir=/opt/orvandis
other=$(mktemp -d /tmp/orvnt-other-copy-XXXXXX)
state=$(mktemp /tmp/orvnt-logrotate-state-XXXXXX)
# The second service's account: a user made for this check, whose group has another member too (who
# must not read the INI file, which may hold the password).
acct=orvntpkg$$
mate=orvntpkgm$$
useradd --system --user-group --no-create-home --shell /usr/sbin/nologin "$acct" || fail "useradd failed"
useradd --system --no-create-home --shell /usr/sbin/nologin -g "$acct" "$mate" || fail "useradd failed"
cleanup() {
  local status=$?
  [ -x "$other/ORVNTService" ] && (cd "$other" && ./ORVNTService -k OtherCopy && ./ORVNTService -u) >/dev/null 2>&1 || true
  if dpkg-query -W -f='${Status}' orvandis 2>/dev/null | grep -q "installed"; then
    dpkg -P orvandis >/dev/null 2>&1 || true
  fi
  pkill -f "^sleep 6[0-9][0-9]$" 2>/dev/null || true
  rm -rf "$other" "$state" /var/lib/orvnt /opt/orvandis
  pkill -KILL -u "$acct" 2>/dev/null || true
  userdel "$mate" 2>/dev/null || true
  userdel "$acct" 2>/dev/null || true
  exit "$status"
}
trap cleanup EXIT

dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"
[ "$(stat -c %a "$dir/ORVNTService.ini")" = 600 ] || fail "the installed INI file is not mode 0600"
# The manual pages are where man looks, and say what the programs say of themselves.
[ -f /usr/share/man/man8/ORVNTService.8 ] && [ -f /usr/share/man/man1/OrvandisEnterpriseViewer.1 ] || fail "no manual pages"
if command -v man >/dev/null; then
  man -P cat ORVNTService 2>/dev/null | grep -q "EXIT STATUS" || fail "man ORVNTService does not show the page"
fi
"$dir/ORVNTService" --version | grep -qx "ORVNTService 1.01" || fail "--version is not the package's"

ini() {  # ini FILE SERVICE SECONDS [ACCOUNT]
  printf '[Settings]\r\nServiceName=%s\r\nAccountUsername=%s\r\nProcCount=1\r\nCheckProcess=0\r\n[Process0]\r\nCommandLine=sleep %s\r\nPauseStart=0\r\nPauseEnd=0\r\n' \
    "$2" "${4:-}" "$3" > "$1"
}
running() { pgrep -c -f "^sleep $1$" || true; }
# A started service reads its INI file until its process runs: the file is rewritten only after that.
started() {
  for _ in $(seq 200); do [ "$(running "$1")" = 1 ] && return; sleep 0.05; done
  fail "the service running sleep $1 did not start"
}

# Two services of the package's program, the first under an earlier ServiceName, and one of another copy.
ini "$dir/ORVNTService.ini" PkgOne 601
(cd "$dir" && ./ORVNTService -i && ./ORVNTService -r PkgOne)
started 601
# The installed INI file stays root's, mode 0600: -i lets the account alone read it (an entry of its
# access list; its group's other member still cannot), and says so.
ini "$dir/ORVNTService.ini" PkgTwo 602 "$acct"
[ "$(stat -c %a:%U:%G "$dir/ORVNTService.ini")" = 600:root:root ] || fail "the rewritten INI file is not 0600 root's"
(cd "$dir" && ./ORVNTService -i && ./ORVNTService -r PkgTwo)
[ "$(stat -c %U:%G "$dir/ORVNTService.ini")" = "root:root" ] ||
  fail "-i left the INI file $(stat -c %a:%U:%G "$dir/ORVNTService.ini") for the account"
grep -q "is now readable by user $acct, for the account of service PkgTwo" "$dir/ORVNTService.log" ||
  fail "no entry says that the INI file was opened to the account"
runuser -u "$acct" -- cat "$dir/ORVNTService.ini" >/dev/null || fail "the account cannot read its INI file"
runuser -u "$mate" -- cat "$dir/ORVNTService.ini" >/dev/null 2>&1 && fail "the account's group's other member reads the INI file"
started 602
[ "$(ps -o user= -p "$(pgrep -f '^sleep 602$')")" = "$acct" ] || fail "the service's process is not the account's"
status=$(cd "$dir" && ORVNT_ROOT=/var/lib/orvnt runuser -u "$acct" -- ./ORVNTService -s PkgTwo) ||
  fail "-s from the account failed: $status"
case "$status" in "PkgTwo running"*) ;; *) fail "-s from the account says: $status" ;; esac
# The account bounces and stops its own service.
first=$(pgrep -f '^sleep 602$')
(cd "$dir" && ORVNT_ROOT=/var/lib/orvnt runuser -u "$acct" -- ./ORVNTService -b 0)
grep -q "Bounced process 0." "$dir/ORVNTService.log" || fail "-b from the account failed: $(tail -3 "$dir/ORVNTService.log")"
started 602
[ "$(pgrep -f '^sleep 602$')" != "$first" ] || fail "-b from the account did not restart the slot"
(cd "$dir" && ORVNT_ROOT=/var/lib/orvnt runuser -u "$acct" -- ./ORVNTService -k PkgTwo)
grep -q "Killed service PkgTwo." "$dir/ORVNTService.log" || fail "-k from the account failed: $(tail -3 "$dir/ORVNTService.log")"
[ "$(running 602)" = 0 ] || fail "-k from the account left the slot running"
(cd "$dir" && ./ORVNTService -r PkgTwo)
started 602
cp "$dir/ORVNTService" "$other/"
ini "$other/ORVNTService.ini" OtherCopy 603
(cd "$other" && ./ORVNTService -i && ./ORVNTService -r OtherCopy)
started 603

# The shipped rotation: the new log keeps the old one's owner, so the service under the account writes on.
chown "$acct:" "$dir/ORVNTService.log"
logrotate -f -s "$state" /etc/logrotate.d/orvandis || fail "logrotate failed"
[ -f "$dir/ORVNTService.log.1" ] || fail "logrotate did not rotate the log"
[ "$(stat -c %U "$dir/ORVNTService.log")" = "$acct" ] || fail "the new log is not the account's"
(cd "$dir" && ./ORVNTService -b 0)  # bounce PkgTwo's slot: the service under the account writes its entries
grep -q "Bounced process 0" "$dir/ORVNTService.log" || fail "no entry in the new log"

dpkg -r orvandis >/dev/null || fail "dpkg -r failed"
[ "$(running 601)" = 0 ] || fail "remove left the service under the earlier ServiceName running"
[ "$(running 602)" = 0 ] || fail "remove left the INI file's service running"
[ "$(running 603)" = 1 ] || fail "remove stopped another copy's service"
[ ! -e /var/lib/orvnt/services/pkgone ] && [ ! -e /var/lib/orvnt/services/pkgtwo ] ||
  fail "remove left the package's services installed"

dpkg -P orvandis >/dev/null || fail "dpkg -P failed"
[ ! -e "$dir" ] || fail "purge left $dir: $(ls -A "$dir" | tr '\n' ' ')"
[ -f /var/lib/orvnt/services/othercopy/record ] || fail "purge removed another copy's service"
[ "$(running 603)" = 1 ] || fail "purge stopped another copy's service"
echo "package lifecycle: install, rotation, remove and purge as expected"
