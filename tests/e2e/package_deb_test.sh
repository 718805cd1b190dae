#!/usr/bin/env bash
# The Debian package made with the build tree's CPack settings: its name and
# control fields, exactly the binary and the manual page under /usr, and a
# binary that runs once extracted. The files are staged with the install rules
# and packed in a temporary folder: cpack's own install step would first
# rebuild whatever is out of date in the build tree, under the other tests.
# Usage: package_deb_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
build=$(realpath "$2")

fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in cpack dpkg-deb dpkg; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[[ -f $build/CPackConfig.cmake ]] || fail "no CPackConfig.cmake in $build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

packaging_prefix=$(sed -n 's/^set(CPACK_PACKAGING_INSTALL_PREFIX "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ $packaging_prefix == /usr ]] || fail "packaging prefix '$packaging_prefix'"
cmake --install "$build" --prefix "$tmp/stage$packaging_prefix" --strip >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "staging the install failed"; }
cat >"$tmp/config.cmake" <<EOF
include("$build/CPackConfig.cmake")
set(CPACK_INSTALL_CMAKE_PROJECTS "")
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

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
[[ $files == $'./usr/bin/vantrel\n./usr/share/man/man1/vantrel.1' ]] || fail "package files: $files"

dpkg-deb -x "$deb" "$tmp/root"
out=$("$tmp/root/usr/bin/vantrel" --version </dev/null)
[[ $out == "vantrel 3d ($version)" ]] || fail "extracted --version: $out"
cmp -s "$tmp/root/usr/share/man/man1/vantrel.1" "$(dirname "$0")/../../man/vantrel.1" ||
  fail "the packaged manual page differs from man/vantrel.1"
if command -v readelf >/dev/null; then
  ! readelf -S "$tmp/root/usr/bin/vantrel" | grep -q '\.debug_info' ||
    fail "the packaged binary is not stripped"
fi

[[ -z $(find "$build" -maxdepth 1 -name '*.deb' -newer "$tmp/cpack.log") ]] ||
  fail "cpack left a package in the build tree"
echo "PASS"
