#!/usr/bin/env bash
# The zip for Windows users, made as `make package-windows` makes it: one
# folder holding the stripped vantrel.exe (stripped where it is built too),
# README.txt and MANUAL.txt, both texts with CR LF line ends; and an .exe
# that needs no DLL beside it: it imports only DLLs that every Windows has.
# Usage: package_test.sh <vantrel.exe> <build-dir>
set -uo pipefail
exe=$(realpath "$1")
build=$2
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
objdump=x86_64-w64-mingw32-objdump
strip=x86_64-w64-mingw32-strip
command -v "$objdump" >/dev/null || { echo "SKIP: no $objdump (tools/install-deps windows)"; exit 77; }
command -v groff >/dev/null || { echo "SKIP: no groff to set the manual (tools/install-deps package)"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The DLLs an executable imports, lower case, one a line.
imports() { "$objdump" -p "$1" | awk '/DLL Name:/ { print tolower($3) }' | sort -u; }

# Windows' own DLLs (the C runtime msvcrt.dll among them); the MinGW runtime
# DLLs (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) and zlib1 are not;
# winhttp.dll and crypt32.dll, the HTTP client of `vantrel update` and its
# certificate checks, are in every Windows.
system_dlls='^(kernel32|msvcrt|ntdll|advapi32|user32|shell32|ws2_32|bcrypt|winhttp|crypt32|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
list=$(imports "$exe")
[[ -n $list ]] || fail "no imports found in $exe"
others=$(grep -Ev "$system_dlls" <<<"$list")
[[ -z $others ]] || fail "vantrel.exe needs DLLs Windows does not have: $others"
grep -qx kernel32.dll <<<"$list" || fail "vantrel.exe does not import kernel32.dll: $list"

version=$(sed -n 's/^project(vantrel VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
name=vantrel-$version-windows-x86_64
bash "$source_dir/packaging/windows/make_zip.sh" "$exe" "$strip" "$version" "$source_dir" "$tmp" \
  >"$tmp/made" 2>&1 || { fail "make_zip.sh failed: $(cat "$tmp/made")"; exit 1; }
zip=$tmp/$name.zip
[[ -s $zip ]] || { fail "no $name.zip"; exit 1; }

mkdir "$tmp/unpacked"
(cd "$tmp/unpacked" && cmake -E tar xf "$zip") || fail "the zip does not unpack"
listing=$(cd "$tmp/unpacked" && find . -type f | sort | tr '\n' ' ')
[[ $listing == "./$name/MANUAL.txt ./$name/README.txt ./$name/vantrel.exe " ]] ||
  fail "the zip holds: $listing"
folder=$tmp/unpacked/$name

# Stripped: no debugging sections, neither in the zip nor where it is
# built, which is the file a user copies; the build keeps the debugging
# information in vantrel.exe.debug beside it, linked from it, and the zip's
# copy links to nothing it lacks.
"$objdump" -h "$folder/vantrel.exe" | grep -qE '\.(debug_|gnu_debuglink)' &&
  fail "the zip's vantrel.exe is not stripped"
"$objdump" -h "$exe" | grep -q '\.debug_' && fail "the built vantrel.exe is not stripped"
"$objdump" -h "$exe" | grep -q '\.gnu_debuglink' || fail "the built vantrel.exe has no debug link"
"$objdump" -h "$exe.debug" 2>/dev/null | grep -q '\.debug_info' ||
  fail "no debugging information in $exe.debug"
(($(stat -c %s "$folder/vantrel.exe") < 8000000)) ||
  fail "the zip's vantrel.exe has $(stat -c %s "$folder/vantrel.exe") bytes"
[[ $(imports "$folder/vantrel.exe") == "$list" ]] || fail "stripping changed the imports"

for text in README.txt MANUAL.txt; do
  file=$folder/$text
  [[ -s $file ]] || { fail "$text is empty"; continue; }
  lines=$(wc -l <"$file")
  crlf=$(grep -c $'\r$' "$file")
  [[ $lines == "$crlf" ]] || fail "$text: $crlf of $lines lines end in CR LF"
  grep -q $'\b' "$file" && fail "$text holds backspaces (overstruck bold)"
done
grep -qF "Vantrel $version for Windows" "$folder/README.txt" || fail "README.txt names no version"
for fact in 'astorb.dat' '%LOCALAPPDATA%\Vantrel\Quimbel.ini' 'VANTREL_DRIVE_' 'vantrel convert' \
  'vantrel update' 'need not be'; do
  grep -qF "$fact" "$folder/README.txt" || fail "README.txt says nothing of $fact"
done
# The .gz file is read as it is: no tool to unpack it is needed.
! grep -qiE '7-zip|unpack it with' "$folder/README.txt" || fail "README.txt has the .gz file unpacked first"
# The scheduled task of the README, word for word.
schtasks=$(grep -m1 '^ *schtasks /Create ' "$source_dir/README.md" | sed 's/^ *//')
[[ -n $schtasks ]] || fail "the README has no schtasks line"
grep -qF "$schtasks"$'' "$folder/README.txt" || fail "README.txt lacks the README's line: $schtasks"
grep -q '^NAME' "$folder/MANUAL.txt" && grep -q 'DRIVES AND PATHS' "$folder/MANUAL.txt" ||
  fail "MANUAL.txt is not the manual page"

if ((failures)); then
  echo "package_test: $failures failure(s)" >&2
  exit 1
fi
echo "PASS"
