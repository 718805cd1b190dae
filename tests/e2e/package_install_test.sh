#!/usr/bin/env bash
# `cmake --install` into a temporary prefix gives bin/vantrel, which answers
# --version and --help, and a manual page that lints clean and renders;
# `make install` gives the same with the binary stripped, and `make
# uninstall` with the same PREFIX or DESTDIR removes exactly those files.
# Usage: package_install_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
build=$(realpath "$2")

source "$(dirname "$0")/lib/common.sh"
skipped=()

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in $build/CMakeCache.txt"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix with blank"

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }

installed=$(cd "$prefix" && find . -type f | sort)
expected=$'./bin/vantrel\n./share/man/man1/vantrel.1'
[[ $installed == "$expected" ]] || fail "installed files: $installed"
[[ -x "$prefix/bin/vantrel" ]] || fail "bin/vantrel is not executable"

out=$(run_built "$prefix/bin/vantrel" --version </dev/null)
[[ $out == "$(version_line "$build")" ]] || fail "--version printed: $out"

help=$(run_built "$prefix/bin/vantrel" --help </dev/null)
[[ $help == "Usage: vantrel [--help | --version]"* ]] || fail "--help printed: $help"

page="$prefix/share/man/man1/vantrel.1"
grep -q "^\.TH VANTREL 1 .* \"vantrel $version\"" "$page" || fail "the page's title line does not name version $version"

# The Makefile's install target, with PREFIX and with DESTDIR staging. The
# tree is already built: -o build keeps make from building it again.
root=$(cd "$(dirname "$0")/../.." && pwd)
if command -v make >/dev/null; then
  make -s -C "$root" -o build install BUILD="$build" PREFIX="$tmp/make prefix" >"$tmp/make.log" 2>&1 ||
    { cat "$tmp/make.log" >&2; fail "make install PREFIX=... failed"; }
  [[ -x "$tmp/make prefix/bin/vantrel" && -f "$tmp/make prefix/share/man/man1/vantrel.1" ]] ||
    fail "make install PREFIX=... did not install both files"
  # Installed for use, not for debugging: no symbols, no debug sections,
  # whatever the build type.
  if command -v readelf >/dev/null; then
    ! readelf -S "$tmp/make prefix/bin/vantrel" | grep -qE '\.(debug_info|symtab)' ||
      fail "make install left the binary unstripped"
  else
    echo "note: readelf missing, stripping not checked"
  fi
  make -s -C "$root" -o build install BUILD="$build" PREFIX=/usr DESTDIR="$tmp/stage" >"$tmp/make.log" 2>&1 ||
    { cat "$tmp/make.log" >&2; fail "make install DESTDIR=... failed"; }
  staged=$(cd "$tmp/stage" && find . -type f | sort)
  [[ $staged == $'./usr/bin/vantrel\n./usr/share/man/man1/vantrel.1' ]] || fail "staged files: $staged"

  # make uninstall with the same PREFIX removes what that install put there
  # and names it; a file of someone else's beside it and the folders stay,
  # and so does the staged install, which another DESTDIR made.
  uninstall() { make -s -C "$root" uninstall BUILD="$build" "$@" >"$tmp/uninstall.log" 2>&1; }
  echo mine >"$tmp/make prefix/bin/other"
  uninstall PREFIX="$tmp/make prefix" || { cat "$tmp/uninstall.log" >&2; fail "make uninstall PREFIX=... failed"; }
  left=$(cd "$tmp/make prefix" && find . | sort)
  [[ $left == $'.\n./bin\n./bin/other\n./share\n./share/man\n./share/man/man1' ]] ||
    fail "left after make uninstall: $left"
  said=$(grep -c "^make uninstall: removed " "$tmp/uninstall.log" || true)
  grep -qxF "make uninstall: removed $tmp/make prefix/bin/vantrel" "$tmp/uninstall.log" &&
    grep -qxF "make uninstall: removed $tmp/make prefix/share/man/man1/vantrel.1" "$tmp/uninstall.log" &&
    [[ $said == 2 ]] || fail "make uninstall said: $(cat "$tmp/uninstall.log")"
  [[ $(cd "$tmp/stage" && find . -type f | sort) == "$staged" ]] || fail "the staged install was touched"
  # Once more, or to a place nothing was installed to: refused, nothing removed.
  for again in "$tmp/make prefix" "$tmp/elsewhere"; do
    ! uninstall PREFIX="$again" || fail "make uninstall PREFIX=$again succeeded: $(cat "$tmp/uninstall.log")"
    grep -qF "make uninstall: nothing installed to $again" "$tmp/uninstall.log" ||
      fail "make uninstall PREFIX=$again said: $(cat "$tmp/uninstall.log")"
  done
  [[ -f "$tmp/make prefix/bin/other" ]] || fail "make uninstall removed a file it did not install"
  uninstall PREFIX=/usr DESTDIR="$tmp/stage" || { cat "$tmp/uninstall.log" >&2; fail "make uninstall DESTDIR=... failed"; }
  [[ -z $(find "$tmp/stage" -type f) ]] || fail "left after make uninstall DESTDIR=...: $(find "$tmp/stage" -type f)"
  grep -qxF "make uninstall: removed $tmp/stage/usr/bin/vantrel" "$tmp/uninstall.log" ||
    fail "make uninstall DESTDIR=... said: $(cat "$tmp/uninstall.log")"
else
  skipped+=("make is not installed: the Makefile's install target is not checked")
fi
if command -v groff >/dev/null; then
  lint=$(groff -ww -z -man "$page" 2>&1)
  [[ -z $lint ]] || fail "groff warnings: $lint"
  text=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
else
  skipped+=("groff is not installed: the manual page is not linted")
  text=""
fi
if command -v man >/dev/null; then
  text=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2>/dev/null | col -b)
fi
if [[ -n $text ]]; then
  for part in 'vantrel - convert ASTORB.DAT asteroid orbits into ELM files' \
              'VANTREL_DRIVE_A to VANTREL_DRIVE_Z' 'EXIT STATUS' 'Quimbel.ini' \
              'https://asteroid.lowell.edu/astorb'; do
    grep -qF -- "$part" <<<"$text" || fail "the rendered page lacks: $part"
  done
else
  skipped+=("the manual page cannot be rendered here (no groff or man): its text is not checked")
fi
for s in "${skipped[@]}"; do echo "SKIP: $s"; done
((${#skipped[@]} == 0)) || exit 77
echo "PASS"
