#!/usr/bin/env bash
# The zip for Windows users: vantrel.exe stripped, README.txt and MANUAL.txt
# (the manual page as text), both with CR LF line ends, in one folder
# vantrel-<version>-windows-x86_64/ inside vantrel-<version>-windows-x86_64.zip.
# Usage: make_zip.sh <vantrel.exe> <strip> <version> <source-dir> <out-dir>
set -euo pipefail
exe=$1 strip=$2 version=$3 source=$4 out=$5
name=vantrel-$version-windows-x86_64
stage=$out/$name
rm -rf "$stage" "$stage.zip"
mkdir -p "$stage"

# The build strips it already; stripped here all the same, without the link
# to a vantrel.exe.debug that the zip does not hold.
"$strip" --strip-all --remove-section=.gnu_debuglink -o "$stage/vantrel.exe" "$exe"
crlf() { sed -e 's/\r$//' -e 's/$/\r/'; }
sed "s/@VERSION@/$version/g" "$source/packaging/windows/README.txt" | crlf > "$stage/README.txt"
# Plain text: no bold or underline made of backspaces, no colours.
groff -man -Tutf8 -P-cbou "$source/man/vantrel.1" 2> "$out/manual-warnings.txt" | crlf \
  > "$stage/MANUAL.txt"
[[ -s $stage/MANUAL.txt ]] || { echo "make_zip.sh: the manual came out empty" >&2; exit 1; }

(cd "$out" && cmake -E tar cf "$name.zip" --format=zip "$name")
echo "$out/$name.zip"
