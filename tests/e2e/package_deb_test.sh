#!/usr/bin/env bash
# The Debian package made with the build tree's CPack settings: its name and
# control fields; under /usr exactly the stripped binary, the manual page
# compressed with gzip -9n, the machine-readable copyright file and the
# changelog; a binary that runs once extracted; and no error from lintian.
# The files are staged with the install rules of the package's components and
# packed in a temporary folder: cpack's own install step would first rebuild
# whatever is out of date in the build tree, under the other tests.
# Usage: package_deb_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
build=$(realpath "$2")

source "$(dirname "$0")/lib/common.sh"

for tool in cpack dpkg-deb dpkg; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[[ -f $build/CPackConfig.cmake ]] || fail "no CPackConfig.cmake in $build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# A cross build names its architecture; a native one is dpkg's own.
arch=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ -n $arch ]] || arch=$(dpkg --print-architecture)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

packaging_prefix=$(sed -n 's/^set(CPACK_PACKAGING_INSTALL_PREFIX "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ $packaging_prefix == /usr ]] || fail "packaging prefix '$packaging_prefix'"
components=$(sed -n 's/^set(CPACK_COMPONENTS_ALL "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ -n $components ]] || fail "no CPACK_COMPONENTS_ALL in $build/CPackConfig.cmake"
: >"$tmp/cpack.log"
for component in ${components//;/ }; do
  cmake --install "$build" --prefix "$tmp/stage$packaging_prefix" --strip --component "$component" \
    >>"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "staging $component failed"; }
done
cat >"$tmp/config.cmake" <<EOF
include("$build/CPackConfig.cmake")
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_INSTALLED_DIRECTORIES "$tmp/stage;.")
EOF
(cd "$tmp" && cpack --config "$tmp/config.cmake" -G DEB -B "$tmp/out" >>"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
debs=("$tmp"/out/*.deb)
[[ ${#debs[@]} == 1 ]] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}
[[ $(basename "$deb") == "vantrel_${version}_${arch}.deb" ]] || fail "package name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == vantrel ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Section) == science ]] || fail "Section: $(field Section)"
[[ $(field Depends) == *libc6* ]] || fail "Depends: $(field Depends)"
[[ $(field Description) == "convert ASTORB.DAT asteroid orbits into ELM files"$'\n'* ]] ||
  fail "Description: $(field Description)"
# Every way of running it: the interactive console program, the command
# line for scripts and cron, and the download.
for part in "interactive" "vantrel convert" "cron" "astorb.dat.gz" "vantrel update"; do
  [[ $(field Description) == *"$part"* ]] || fail "Description lacks '$part': $(field Description)"
done

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $NF}' | sort -k2)
expected=$'-rwxr-xr-x ./usr/bin/vantrel\n-rw-r--r-- ./usr/share/doc/vantrel/changelog.gz'
expected+=$'\n-rw-r--r-- ./usr/share/doc/vantrel/copyright\n-rw-r--r-- ./usr/share/man/man1/vantrel.1.gz'
[[ $files == "$expected" ]] || fail "package files: $files"

dpkg-deb -x "$deb" "$tmp/root"
out=$(run_built "$tmp/root/usr/bin/vantrel" --version </dev/null)
[[ $out == "$(version_line "$build")" ]] || fail "extracted --version: $out"
sources=$(cd "$(dirname "$0")/../.." && pwd)
doc="$tmp/root/usr/share/doc/vantrel"
# gzip -9n: the header's flags name no file, its time stamp is 0 and its
# extra flags (byte 8) say "best compression", so the bytes do not depend on
# when or from which file name the package was made.
for page in "$tmp/root/usr/share/man/man1/vantrel.1.gz" "$doc/changelog.gz"; do
  header=$(od -An -tx1 -N9 "$page" | tr -d ' \n')
  [[ ${header:0:6} == 1f8b08 && ${header:8:8} == 00000000 && ${header:16:2} == 02 ]] &&
    (( (16#${header:6:2} & 8) == 0 )) || fail "$(basename "$page") is not gzip -9n: header $header"
done
gzip -dc "$tmp/root/usr/share/man/man1/vantrel.1.gz" | cmp -s - "$sources/man/vantrel.1" ||
  fail "the packaged manual page differs from man/vantrel.1"
cmp -s "$doc/copyright" "$sources/packaging/copyright" ||
  fail "the packaged copyright differs from packaging/copyright"
head -n1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format: $(head -n1 "$doc/copyright")"
for field in Files Copyright License; do
  grep -q "^$field: ." "$doc/copyright" || fail "the copyright file has no $field field"
done
first=$(gzip -dc "$doc/changelog.gz" | head -n1)
[[ $first == "vantrel ($version) "* ]] || fail "the changelog's last entry is not version $version: $first"
if command -v readelf >/dev/null; then
  sections=$(readelf -S "$tmp/root/usr/bin/vantrel")
  ! grep -qE '\.(debug_info|symtab)' <<<"$sections" || fail "the packaged binary is not stripped"
fi

[[ -z $(find "$build" -maxdepth 1 -name '*.deb' -newer "$tmp/cpack.log") ]] ||
  fail "cpack left a package in the build tree"

if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is not installed; every other check of the package passed"
  exit 77
fi
# Errors fail; warnings and notes are shown for whoever reads the log.
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || status=$?
cat "$tmp/lintian.log"
[[ $status == 0 ]] || fail "lintian found errors (status $status)"
echo "PASS"
