#!/usr/bin/env bash
# vantrel.exe's command line under Wine: --version and --help (the Windows
# drives and settings file), `vantrel convert` writing the same ELM bytes
# as the interactive block run from plain, gzip and piped input, with
# folders given absolute, relative to the current folder, or as a drive
# (never above the drive's folder);
# a usage error; and the settings file of a run without VANTREL_DRIVE_C in
# the user's application data, never at the root of drive C.
# Usage: command_line_test.sh <vantrel-wine> <build-dir>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib/common.sh"
prefix=$(sed -n "s/^WINEPREFIX='\\([^']*\\)'.*/\\1/p" "$program")
[[ -d $prefix ]] || skip "cannot find the Wine prefix in $program"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
FAIL_GOES_ON=1
failures=0
case=""

# run DIR ARGS...: in DIR, with nothing of this machine's environment but
# drive C at DIR/c; $status, DIR/out, DIR/err.
run() {
  local dir=$1
  shift
  status=0
  (cd "$dir" && env -i PATH="$PATH" HOME="$dir/home" LC_ALL=C VANTREL_DRIVE_C="$dir/c" \
    "$program" "$@" <"${input:-/dev/null}" >"$dir/out" 2>"$dir/err") || status=$?
}
new_dir() {
  dir=$tmp/$1
  make_drives "$dir"
  five_records >"$dir/c/data/astorb.dat"
}
# An ELM file without its stamp's date and time (columns 138-157).
unstamped() { { head -c 137 "$1"; tail -c +158 "$1"; } | od -An -c; }
same_files() {  # same_files FOLDER REFERENCE-FOLDER
  local names
  names=$(ls "$2")
  [[ $(ls "$1" 2>/dev/null) == "$names" ]] || { fail "files: $(ls "$1" 2>&1 | xargs)"; return; }
  for name in $names; do
    [[ $(unstamped "$1/$name") == "$(unstamped "$2/$name")" ]] || fail "$name differs"
  done
}

case="--version"
new_dir version
run "$dir" --version
[[ $status == 0 && $(cat "$dir/out") == "vantrel 3d ($(sed -n 's/^project(vantrel VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")), x87 extended arithmetic" ]] ||
  fail "status $status: $(od -c "$dir/out" | head -2)"
grep -q $'\r' "$dir/out" && fail "CR in the version line"

case="--help"
run "$dir" --help
[[ $status == 0 && ! -s $dir/err ]] || fail "status $status: $(cat "$dir/err")"
for text in '%LOCALAPPDATA%\Vantrel\Quimbel.ini' 'letters are the drives Windows has.' \
  'regional settings of Windows' 'Full documentation: MANUAL.txt beside vantrel.exe'; do
  grep -qF -- "$text" "$dir/out" || fail "no '$text'"
done
grep -q $'\r' "$dir/out" && fail "CR in the help text"
run "$dir" convert --help
grep -qF '%LOCALAPPDATA%\Vantrel\Quimbel.ini' "$dir/out" || fail "convert --help names no settings file"

# The reference: the interactive block run over all five records.
new_dir reference
printf 'x\n\nb\n1\n99\n' | in_case "$dir" "$program" >"$dir/out" 2>&1 ||
  fail "the block run ended with $?"
reference=$dir/c/elm
[[ $(ls "$reference" | wc -l) == 5 ]] || fail "the block run wrote $(ls "$reference" | xargs)"

case="convert, absolute folders"
new_dir absolute
run "$dir" convert --database "$dir/c/data/astorb.dat" --output "$dir/c/elm"
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
same_files "$dir/c/elm" "$reference"
[[ ! -s $dir/out ]] || fail "standard output: $(cat "$dir/out")"
grep -q $'\r' "$dir/err" && fail "CR on standard error"

case="convert, folders from the current one, gzip input"
new_dir relative
mkdir "$dir/out-elm"
gzip -c "$dir/c/data/astorb.dat" >"$dir/astorb.dat.gz"
run "$dir" convert --database astorb.dat.gz --output out-elm
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
same_files "$dir/out-elm" "$reference"

# A folder on the current drive (Z:, Wine's drive for the host's root) is
# the drive's own; one on another drive is the drive letter's, as the
# interactive program takes it: here drive C's folder.
case="convert, piped database, drive paths"
new_dir piped
status=0
(cd "$dir" && cat "$dir/c/data/astorb.dat" | env -i PATH="$PATH" HOME="$dir/home" LC_ALL=C \
  VANTREL_DRIVE_C="$dir/c" "$program" convert --database - --output 'c:\elm' \
  >"$dir/out" 2>"$dir/err") || status=$?
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
same_files "$dir/c/elm" "$reference"
mkdir "$dir/z-elm"
windows_dir="Z:${dir//\//\\}"
run "$dir" convert --database "$windows_dir\\c\\data\\astorb.dat" --output "$windows_dir\\z-elm"
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
same_files "$dir/z-elm" "$reference"

# Drive paths stay inside the drive they name, as the interactive program
# takes them: ".." stops at the drive's root, and "C:elm" is C's current
# folder's, which is its root.
case="convert, .. stops at the drive's root"
new_dir climb
run "$dir" convert --database 'c:\data\astorb.dat' --output 'C:\..\..\..\up' --mkdir
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
same_files "$dir/c/up" "$reference"
[[ ! -e $dir/up && ! -e $tmp/up ]] || fail "written above the drive's folder"
case="convert, C:rest in C's folder"
run "$dir" convert --database 'C:data\astorb.dat' --output 'C:elm2' --mkdir
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
same_files "$dir/c/elm2" "$reference"
[[ ! -e $dir/elm2 ]] || fail "written into the current folder"

case="convert, the settings file's folders"
new_dir settings
run "$dir" convert
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
same_files "$dir/c/elm" "$reference"

case="convert, usage error"
run "$dir" convert --records 5-1
[[ $status == 64 ]] || fail "status $status, expected 64: $(cat "$dir/err")"
[[ -s $dir/err && ! -s $dir/out ]] || fail "the message is not on standard error alone"

# Without VANTREL_DRIVE_C drive C is the real one (the prefix's), whose root
# a user cannot write on Windows: the settings go to the application data.
case="settings without VANTREL_DRIVE_C"
dir=$tmp/appdata
mkdir -p "$dir/d" "$dir/home"
cp "$E2E_DEMO_DATABASE" "$dir/d/astorb.dat"
find "$prefix/drive_c/users" -path '*/AppData/Local/Vantrel' -prune -exec rm -rf {} + 2>/dev/null
status=0
printf 'x\ny\nd:\ny\nd:\ns\n*\n' | (cd "$dir" && env -i PATH="$PATH" HOME="$dir/home" LC_ALL=C \
  VANTREL_DRIVE_D="$dir/d" "$program" >"$dir/out" 2>"$dir/err") || status=$?
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err") $(tail -c 300 "$dir/out")"
settings=$(find "$prefix/drive_c/users" -path '*/AppData/Local/Vantrel/Quimbel.ini')
[[ -n $settings ]] || fail "no Quimbel.ini in the application data"
[[ -n $settings ]] && { cmp -s "$settings" <(printf 'd:\r\nd:\r\n') || fail "it holds: $(od -c "$settings")"; }
[[ ! -e $prefix/drive_c/Quimbel.ini ]] || fail "a Quimbel.ini at the root of C:"
# The next run takes the folders from it, shown upper-cased.
status=0
printf 'x\n\n\ns\n*\n' | (cd "$dir" && env -i PATH="$PATH" HOME="$dir/home" LC_ALL=C \
  VANTREL_DRIVE_D="$dir/d" "$program" >"$dir/out" 2>"$dir/err") || status=$?
[[ $status == 0 ]] || fail "second run: status $status"
grep -qx "Path where Astorb.Dat is D:" <<<"$(tr -d '\r' <"$dir/out")" || fail "the kept folder is not shown"
find "$prefix/drive_c/users" -path '*/AppData/Local/Vantrel' -prune -exec rm -rf {} + 2>/dev/null

if ((failures)); then
  echo "command_line_test (Windows): $failures failure(s)" >&2
  exit 1
fi
echo "PASS"
