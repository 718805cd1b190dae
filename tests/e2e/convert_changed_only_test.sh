#!/usr/bin/env bash
# `vantrel convert --changed-only`, with one worker and with four: a file
# that holds the new line already but for its stamp keeps its inode, its
# modification time and its bytes; a record that changed is written; a
# file that is no plain file of its own (other hard links, another size, a
# symbolic link) is replaced, never compared, and what it shared or
# pointed to keeps its bytes. --prune keeps the unchanged files as this
# run's; --dry-run counts what would change and touches nothing.
# Usage: convert_changed_only_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case=""
fail() { echo "FAIL: $case: $*" >&2; exit 1; }

run() {  # run ARGS...: status in $status, streams in $tmp/out, $tmp/err
  status=0
  env -i PATH=/usr/bin:/bin LC_ALL=C "$program" convert --database "$tmp/astorb.dat" \
    --output "$elm" --jobs "$jobs" "$@" </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
}
# Name, inode, modification time (ns) and content of every file.
snapshot() { (cd "$elm" && join <(find . -type f -printf '%f %i %T@\n' | sort) <(md5sum -- * | awk '{ print $2, $1 }' | sort)); }
# One record's perihelion argument changed in its last digit.
change_record() {  # change_record N < database > database
  awk -v n="$1" 'NR == n { d = substr($0, 136, 1); $0 = substr($0, 1, 135) (d == "9" ? "8" : "9") substr($0, 137) } { print }'
}

for jobs in 1 4; do
  elm="$tmp/elm-$jobs"
  numbered_records 1000 >"$tmp/astorb.dat"
  case="$jobs workers: first run"
  run --mkdir
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  before=$(snapshot)

  case="$jobs workers: nothing changed"
  run --changed-only --json
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  [[ $(cat "$tmp/err") == "vantrel: 0 written, 1000 unchanged, 0 skipped by filter, 0 rejected, 0 pruned; 1000 records in "* ]] ||
    fail "summary: $(cat "$tmp/err")"
  [[ $(snapshot) == "$before" ]] || fail "files were touched: $(diff <(echo "$before") <(snapshot) | head -4)"
  python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["written"] == 0 and d["unchanged"] == 1000 and d["converted"] == 1000, d' \
    "$tmp/out" || fail "JSON: $(cat "$tmp/out")"

  case="$jobs workers: a changed record, and files that are not compared"
  change_record 7 <"$tmp/astorb.dat" >"$tmp/new.dat" && mv "$tmp/new.dat" "$tmp/astorb.dat"
  ln "$elm/20.elm" "$tmp/snapshot-20-$jobs"
  cp "$elm/30.elm" "$tmp/target-30-$jobs" && rm "$elm/30.elm" && ln -s "$tmp/target-30-$jobs" "$elm/30.elm"
  printf ' ' >>"$elm/40.elm"
  snap_before=$(md5sum <"$tmp/snapshot-20-$jobs")
  target_before=$(md5sum <"$tmp/target-30-$jobs")
  before=$(snapshot)
  run --changed-only
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  [[ $(cat "$tmp/err") == "vantrel: 4 written, 996 unchanged, "* ]] || fail "summary: $(cat "$tmp/err")"
  after=$(snapshot)
  changed=$(diff <(echo "$before") <(echo "$after") | grep '^>' | cut -d' ' -f2 | sort | tr '\n' ' ' || true)
  [[ $changed == "20.elm 30.elm 40.elm 7.elm " ]] || fail "files touched: $changed"
  [[ $(find "$elm" -type f ! -size 163c) == "" && ! -L $elm/30.elm ]] || fail "not replaced by plain files"
  [[ $(stat -c %h "$elm/20.elm") == 1 && $(md5sum <"$tmp/snapshot-20-$jobs") == "$snap_before" ]] ||
    fail "the hard-linked snapshot was written through"
  [[ $(md5sum <"$tmp/target-30-$jobs") == "$target_before" ]] || fail "the link's target was written"
  # The changed file holds what a full run writes for it.
  full="$tmp/full-$jobs"
  env -i PATH=/usr/bin:/bin LC_ALL=C "$program" convert --database "$tmp/astorb.dat" --output "$full" \
    --mkdir --records 7 --quiet </dev/null
  [[ $(head -c 125 "$elm/7.elm") == "$(head -c 125 "$full/7.elm")" ]] || fail "7.elm is not the new line"

  case="$jobs workers: --prune keeps the unchanged files"
  cp "$elm/1.elm" "$elm/5000.elm"
  before=$(snapshot | grep -v ' 5000.elm ' || true)
  run --changed-only --prune
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  [[ $(cat "$tmp/err") == "vantrel: 0 written, 1000 unchanged, 0 skipped by filter, 0 rejected, 1 pruned; "* ]] ||
    fail "summary: $(cat "$tmp/err")"
  [[ ! -e $elm/5000.elm && $(ls "$elm" | wc -l) == 1000 ]] || fail "pruned other than the stale file"

  case="$jobs workers: --dry-run says how many would change"
  change_record 3 <"$tmp/astorb.dat" | change_record 900 >"$tmp/new.dat" && mv "$tmp/new.dat" "$tmp/astorb.dat"
  cp "$elm/1.elm" "$elm/5001.elm"
  before=$(snapshot)
  run --changed-only --dry-run --prune
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  [[ $(cat "$tmp/err") == "vantrel: dry run: 1000 converted, 2 would change, 998 unchanged, nothing written, 0 skipped by filter, 0 rejected, 1 to prune; "* ]] ||
    fail "summary: $(cat "$tmp/err")"
  [[ $(snapshot) == "$before" ]] || fail "a dry run touched files"
done
echo "PASS"
