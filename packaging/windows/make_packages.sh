#!/usr/bin/env bash
# Stages the Windows product from a windows-release build and packs it twice: a Windows Installer
# package (wixl) and a plain zip of the same files. Usage: make_packages.sh BUILD_DIR [VERSION]
# Leaves BUILD_DIR/Orvandis-1.01-x64.msi and BUILD_DIR/Orvandis-1.01-x64.zip; with a VERSION other
# than the release's own 1.1.0 (the installer's test builds a later one), BUILD_DIR/Orvandis-VERSION-x64.msi.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
version=${2:-1.1.0}
stage=$build/stage/Orvandis
rm -rf "$build/stage" && mkdir -p "$stage"

cp "$build/bin/ORVNTService.exe" "$build/bin/OrvandisEnterpriseViewer.exe" "$source_dir/viewer/ui/skins/Vista.cjstyles" \
   "$source_dir/viewer/ui/skins/NormalBlack2.ini" "$stage/"
cp "$build/orvandis.ico" "$build/stage/"
# Text files as Windows tools expect them: CR LF line ends.
crlf() { sed 's/\r$//; s/$/\r/' "$1" > "$2"; }
crlf "$here/ORVNTService.ini" "$stage/ORVNTService.ini"
# The guides as pages a browser opens, with the picture they show.
guide() { /usr/bin/python3 "$here/guide_to_html.py" "$source_dir/docs/$1" "$stage/$2" "$3" \
            "operators-guide.md=Operators guide, every setting.html"; }
guide operators-guide-windows.md "Operators guide.html" "Operating Orvandis on Windows"
guide operators-guide.md "Operators guide, every setting.html" "Orvandis Pro: the operator's guide"
cp "$source_dir/docs/viewer-windows.png" "$stage/"

if [ "$version" = 1.1.0 ]; then name=1.01; else name=$version; fi
msi=$build/Orvandis-$name-x64.msi zip=$build/Orvandis-$name-x64.zip
rm -f "$msi" "$zip"
cp "$here/orvandis.wxs" "$build/stage/"
wixl --arch x64 -D Version="$version" -o "$msi" "$build/stage/orvandis.wxs"
# The administrator's settings are never overwritten once present (an upgrade, a repair or a reinstall
# keeps the edited file): wixl has no attribute for that, so the component's flag is set here
# (64-bit component 256 + never overwrite 128).
msibuild "$msi" -q "UPDATE Component SET Attributes = 384 WHERE Component = 'Settings'"
# Nor IncludeMaximum: a rebuild of the same version replaces the installed one (256 + 512).
# The attributes are part of the row's key, so the row is written again.
msibuild "$msi" -q "DELETE FROM Upgrade WHERE ActionProperty = 'OLDER_PRODUCT_FOUND'" \
  -q "INSERT INTO Upgrade (UpgradeCode, VersionMin, VersionMax, Attributes, ActionProperty)
      VALUES ('{0C3ED523-5D46-443F-A08D-B542700C9711}', '0.0.0', '$version', 768, 'OLDER_PRODUCT_FOUND')"
[ "$version" = 1.1.0 ] && (cd "$build/stage" && zip -qr -X "$zip" Orvandis)
echo "windows packages: $msi${zip:+, }$([ -f "$zip" ] && echo "$zip")"
