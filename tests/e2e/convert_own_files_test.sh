#!/usr/bin/env bash
# `vantrel convert` touches only what it was asked to touch and writes
# nothing from a database it cannot trust: the run's files are told apart
# by what was opened (another letter case, a link, a hard link), no input or
# report may be an ELM file of the output folder, a backslash is part of a
# folder's name, a value that is an option is refused, --prune needs a
# database whose end is known, and a damaged file writes nothing at all.
# Usage: convert_own_files_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case=""

run() {  # run ARGS...: in $dir, status in $status, streams in $dir/out, $dir/err
  status=0
  (cd "$dir" && env -i PATH=/usr/bin:/bin HOME="$dir/home" LC_ALL=C "$program" convert "$@" \
    </dev/null >"$dir/out" 2>"$dir/err") || status=$?
}
expect_status() {  # expect_status N: and the first line of standard error
  [[ $status == "$1" ]] || fail "status $status, not $1: $(cat "$dir/err")"
}
new_dir() {  # new_dir NAME: $dir with astorb.dat (2000 records), home/ and elm/
  case=$1
  dir="$tmp/$1"
  mkdir -p "$dir/home" "$dir/elm"
  cp "$tmp/astorb.dat" "$dir/astorb.dat"
}
unchanged() {  # unchanged FILE: still the 2000 records
  cmp -s "$dir/$1" "$tmp/astorb.dat" || fail "$1 was changed ($(stat -c %s "$dir/$1") bytes)"
}
elm_count() { find "$dir/${1:-elm}" -name '*.elm' | wc -l; }

numbered_records 2000 >"$tmp/astorb.dat"

# ---- inputs and reports told apart by what was opened ---------------------
# The database found in another letter case, a link to it, a hard link of
# it, the names file: a rejects file that is any of them is refused before
# it is opened for writing.
new_dir same-file
mkdir "$dir/data"
cp "$tmp/astorb.dat" "$dir/data/astorb.dat"
ln -s astorb.dat "$dir/db-link"
ln "$dir/astorb.dat" "$dir/hard-link.txt"
printf 'ceres\n' >"$dir/names.txt"
for pair in "ASTORB.DAT astorb.dat" "Data/ASTORB.DAT data/astorb.dat" "astorb.dat db-link" \
  "astorb.dat hard-link.txt"; do
  read -r database rejects <<<"$pair"
  case="rejects $rejects beside database $database"
  run --database "$database" --output elm --rejects "$rejects" --json
  expect_status 64
  grep -q "the rejects file would overwrite the database" "$dir/err" || fail "$(cat "$dir/err")"
  grep -q '"error":"' "$dir/out" || fail "json: $(cat "$dir/out")"
  unchanged astorb.dat
  unchanged data/astorb.dat
  [[ $(elm_count) == 0 ]] || fail "ELM files were written"
done
case="rejects over the names file"
run --database astorb.dat --output elm --names-from names.txt --rejects NAMES.TXT
expect_status 0  # another file: names are not found in another case
run --database astorb.dat --output elm --names-from names.txt --rejects names.txt
expect_status 64
[[ $(cat "$dir/names.txt") == ceres ]] || fail "the names file was emptied"

# ---- no input and no report is a file the run writes or prunes -----------
new_dir elm-files
run --database astorb.dat --output elm --records 1-5
expect_status 0
cp "$dir/elm/5.elm" "$dir/five.elm"
case="rejects file is an ELM file"
for rejects in elm/5.elm elm/1999.ELM; do
  run --database astorb.dat --output elm --rejects "$rejects"
  expect_status 64
  grep -q "the rejects file is an ELM file of the output folder" "$dir/err" || fail "$(cat "$dir/err")"
done
cmp -s "$dir/elm/5.elm" "$dir/five.elm" || fail "elm/5.elm was changed"
[[ ! -e $dir/elm/1999.ELM ]] || fail "elm/1999.ELM was made"
case="database is an ELM file"
cp "$tmp/astorb.dat" "$dir/elm/7.elm"
run --database elm/7.elm --output elm
expect_status 64
grep -q "the database is an ELM file of the output folder" "$dir/err" || fail "$(cat "$dir/err")"
unchanged elm/7.elm
rm "$dir/elm/7.elm"
case="names file through a link to an ELM file"
ln -s elm/5.elm "$dir/names-link"
run --database astorb.dat --output elm --names-from names-link
expect_status 64
cmp -s "$dir/elm/5.elm" "$dir/five.elm" || fail "elm/5.elm was changed"

# ---- a value that is an option --------------------------------------------
new_dir option-values
for args in "--rejects --prune" "--rejects=--json" "--names --keep-going" "--output --mkdir"; do
  case="value $args"
  # shellcheck disable=SC2086
  run --database astorb.dat $args
  expect_status 64
  grep -q "is an option, not a value" "$dir/err" || fail "$(cat "$dir/err")"
  [[ -z $(find "$dir" -name '--*') ]] || fail "a file named like an option was made"
done
case="a dry run writes only the rejects file"
run --database astorb.dat --output new --mkdir --dry-run --rejects r.txt --prune
expect_status 0
[[ -f $dir/r.txt && ! -e $dir/new ]] || fail "$(ls "$dir")"

# ---- a backslash is part of a folder's name ------------------------------
new_dir backslash
mkdir "$dir/x\\y"
run --database astorb.dat --output 'x\y'
expect_status 0
[[ $(elm_count 'x\y') == 2000 && ! -e $dir/x ]] || fail "written: $(elm_count 'x\y'), x: $(ls "$dir")"
case="backslash: prune the folder written"
run --database astorb.dat --output 'x\y' --prune
expect_status 0
[[ $(elm_count 'x\y') == 2000 && ! -e $dir/x ]] || fail "left: $(elm_count 'x\y')"
grep -q " 0 pruned" "$dir/err" || fail "$(cat "$dir/err")"

# ---- --prune needs a database whose end is known -------------------------
new_dir cut-stream
run --database astorb.dat --output elm
expect_status 0
cut=$((268 * 1000 + 200))  # inside record 1001, after the columns read
case="prune after plain standard input"
status=0
(cd "$dir" && head -c $cut astorb.dat | env -i PATH=/usr/bin:/bin "$program" convert \
  --database - --output elm --prune >"$dir/out" 2>"$dir/err") || status=$?
expect_status 64
grep -q -- "--prune needs a database whose end is known" "$dir/err" || fail "$(cat "$dir/err")"
[[ $(elm_count) == 2000 ]] || fail "$(elm_count) files left"
case="prune after a plain file cut short"
head -c $cut "$dir/astorb.dat" >"$dir/cut.dat"
run --database cut.dat --output elm --prune
expect_status 65
grep -q "has no line end" "$dir/err" || fail "$(cat "$dir/err")"
[[ $(elm_count) == 2000 ]] || fail "$(elm_count) files left"
case="prune after a cut gzip stream"
gzip -c "$dir/astorb.dat" >"$dir/astorb.dat.gz"
size=$(stat -c %s "$dir/astorb.dat.gz")
status=0
(cd "$dir" && head -c $((size - 4)) astorb.dat.gz | env -i PATH=/usr/bin:/bin "$program" \
  convert --database - --output elm --prune >"$dir/out" 2>"$dir/err") || status=$?
expect_status 65
grep -q "gzip data cut short" "$dir/err" || fail "$(cat "$dir/err")"
[[ $(elm_count) == 2000 ]] || fail "$(elm_count) files left"
case="prune after a whole gzip stream of half the records"
head -c $((268 * 1000)) "$dir/astorb.dat" | gzip -c >"$dir/half.gz"
status=0
(cd "$dir" && env -i PATH=/usr/bin:/bin "$program" convert --database - --output elm --prune \
  <half.gz >"$dir/out" 2>"$dir/err") || status=$?
expect_status 0
[[ $(elm_count) == 1000 ]] || fail "$(elm_count) files left"

# ---- a damaged file writes nothing -----------------------------------------
new_dir damaged
gzip -c "$dir/astorb.dat" >"$dir/astorb.dat.gz"
python3 -c 'import sys; d = bytearray(open(sys.argv[1], "rb").read()); d[-6] ^= 1; open(sys.argv[2], "wb").write(d)' \
  "$dir/astorb.dat.gz" "$dir/bad-check.gz" 2>/dev/null ||
  skip "python3 is needed to damage a gzip file"
for args in "--database bad-check.gz" "--database bad-check.gz --records 1-10" \
  "--database bad-check.gz --names ceres"; do
  case="damaged: $args"
  # shellcheck disable=SC2086
  run $args --output elm
  expect_status 65
  grep -q "corrupt gzip data" "$dir/err" || fail "$(cat "$dir/err")"
  [[ $(elm_count) == 0 ]] || fail "$(elm_count) ELM files written"
done
case="damaged: a line one column short"
{ head -c $((268 * 1500)) "$dir/astorb.dat"; sed -n '1501p' "$dir/astorb.dat" | cut -c2-;
  tail -n +1502 "$dir/astorb.dat"; } >"$dir/short.dat"
run --database short.dat --output elm --records 1-10
expect_status 65
grep -q "record 1501" "$dir/err" || fail "$(cat "$dir/err")"
[[ $(elm_count) == 0 ]] || fail "$(elm_count) ELM files written"
case="zero bytes after the gzip data"
{ cat "$dir/astorb.dat.gz"; head -c 4096 /dev/zero; } >"$dir/padded.gz"
run --database padded.gz --output elm --records 1-10
expect_status 0
[[ $(elm_count) == 10 ]] || fail "$(elm_count) ELM files written"

echo "PASS"
