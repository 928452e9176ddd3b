#!/usr/bin/env bash
# Stages the Windows product from a windows-release build and packs it twice: a Windows Installer
# package (wixl) and a plain zip of the same files. Usage: make_packages.sh BUILD_DIR
# Leaves BUILD_DIR/Orvandis-1.01-x64.msi and BUILD_DIR/Orvandis-1.01-x64.zip.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
stage=$build/stage/Orvandis
rm -rf "$build/stage" && mkdir -p "$stage"

cp "$build/bin/ORVNTService.exe" "$build/bin/OrvandisEnterpriseViewer.exe" "$source_dir/viewer/ui/skins/Vista.cjstyles" \
   "$source_dir/viewer/ui/skins/NormalBlack2.ini" "$stage/"
# Text files as Windows tools expect them: CR LF line ends.
crlf() { sed 's/\r$//; s/$/\r/' "$1" > "$2"; }
crlf "$here/ORVNTService.ini" "$stage/ORVNTService.ini"
crlf "$source_dir/docs/operators-guide-windows.md" "$stage/Operators guide.txt"

msi=$build/Orvandis-1.01-x64.msi zip=$build/Orvandis-1.01-x64.zip
rm -f "$msi" "$zip"
cp "$here/orvandis.wxs" "$build/stage/"
wixl --arch x64 -o "$msi" "$build/stage/orvandis.wxs"
(cd "$build/stage" && zip -qr -X "$zip" Orvandis)
echo "windows packages: $msi, $zip"
