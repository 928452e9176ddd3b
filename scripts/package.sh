#!/usr/bin/env bash
# Builds the Debian package into build/package/ and checks what it holds and how it installs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh package >/dev/null
rm -f build/package/orvandis_*.deb
(cd build/package && cpack -G DEB >/dev/null)
deb=$(ls build/package/orvandis_*.deb)

info=$(dpkg-deb --info "$deb")
for part in prerm postrm conffiles "Depends:.*libqt6widgets6"; do
  grep -q "$part" <<<"$info" || { echo "package check: no $part in $deb" >&2; exit 1; }
done
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"
bash packaging/check_install.sh "$unpacked" /opt/orvandis /usr/share /etc/logrotate.d/orvandis
bash packaging/check_package_lifecycle.sh "$deb"
echo "package: $deb (install with: sudo apt install ./$deb)"
