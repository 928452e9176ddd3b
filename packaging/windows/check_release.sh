#!/usr/bin/env bash
# Checks the Windows programs as shipped: each carries its version information (1.01, the company and
# product names, the copyright), its icon and its manifest (long paths; the viewer per-monitor DPI aware),
# has no debug sections, and imports only DLLs that every Windows has.
# Usage: check_release.sh FOLDER PROGRAM.exe...
set -euo pipefail
folder=$1; shift
system_dlls="ADVAPI32.dll KERNEL32.dll USER32.dll GDI32.dll COMDLG32.dll COMCTL32.dll SHELL32.dll WS2_32.dll msvcrt.dll"
fail() { echo "release check: $*" >&2; exit 1; }

for program in "$@"; do
  exe=$folder/$program
  [ -f "$exe" ] || fail "$exe is missing"
  version=$(wrestool -x --raw --type=16 "$exe" | iconv -f UTF-16LE -t UTF-8 -c | tr -c '[:print:]' '\n')
  for want in "CompanyName" "Corvalen Software" "ProductName" "Orvandis Pro" "FileVersion" "1.01" \
              "OriginalFilename" "$program" "LegalCopyright" "Copyright (C) Corvalen Software"; do
    grep -qxF "$want" <<<"$version" || fail "$program: no '$want' in its version information"
  done
  wrestool -l --type=14 "$exe" | grep -q . || fail "$program: no icon"
  manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
  grep -q 'requestedExecutionLevel level="asInvoker"' <<<"$manifest" || fail "$program: no asInvoker manifest"
  grep -q '<longPathAware[^>]*>true<' <<<"$manifest" || fail "$program: its manifest does not declare longPathAware"
  if [ "$program" = OrvandisEnterpriseViewer.exe ]; then
    grep -q '<dpiAwareness[^>]*>PerMonitorV2' <<<"$manifest" || fail "$program: not per-monitor DPI aware"
  fi
  headers=$(x86_64-w64-mingw32-objdump -h "$exe")
  ! grep -q '\.debug' <<<"$headers" || fail "$program: not stripped (debug sections)"
  while read -r dll; do
    grep -qiw -- "$dll" <<<"$system_dlls" || fail "$program imports $dll, not a system DLL"
  done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
  echo "release check: $program: version 1.01, copyright, icon, manifest, stripped, system DLLs only"
done
