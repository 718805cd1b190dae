#!/usr/bin/env bash
# A block run onto a full disk: a small tmpfs mounted as the ELM drive fills
# part-way through the run. The run stops with the "Disk Full" block and the
# stop report, exits with status 1 and writes one line on standard error
# naming the file that did not fit; every ELM file written before is whole
# (163 bytes), the one that did not fit is not left behind, empty or
# partial, and no temporary file remains. A rerun of the same range on the full disk rewrites the
# files that are there and stops at the same place, every file still whole.
# A disk out of inodes (with blocks to spare) stops the same way.
# Needs root and mount; prints SKIP with what is missing and exits 77
# otherwise.
# Usage: fault_disk_full_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
elm="$tmp/elm"
mkdir -p "$tmp/c/data" "$elm" "$tmp/home"
cleanup() {
  mountpoint -q "$elm" 2>/dev/null && umount "$elm"
  rm -rf "$tmp"
}
trap cleanup EXIT

# 64 pages of 4 KiB: each 163-byte file takes one, so the disk is full
# after about 64 files; inodes are plenty, so it is space that runs out.
mount_tmpfs "$elm" size=256k,nr_inodes=10000,mode=0755 ||
  skip "a small tmpfs for the ELM drive: $mount_problem"

# 300 records of today's layout, numbered 1 to 300 (Ceres's orbit each).
numbered_records 300 >"$tmp/c/data/astorb.dat"
printf 'c:\\data\r\ne:\r\n' >"$tmp/c/Quimbel.ini"

run_block() {  # run_block OUTPUT: records 1 to 300 into drive E; sets $status
  status=0
  printf 'x\n\nb\n1\n300\n' |
    in_case "$tmp" VANTREL_DRIVE_E="$elm" "$program" >"$1" 2>"$tmp/err" || status=$?
}

# The stop after a full disk, as the run's last lines show it, and its one
# line on standard error, which names the file that did not fit.
check_disk_full_stop() {  # check_disk_full_stop OUTPUT
  [[ $status == 1 ]] || fail "exit status $status after the disk-full stop, expected 1"
  [[ $(wc -l <"$tmp/err") == 1 && $(cat "$tmp/err") == "vantrel: Disk full (error 61): $elm/$(last_progress "$1")" ]] ||
    fail "standard error: '$(cat "$tmp/err")', expected the one line of the file $(last_progress "$1")"
  local rule
  rule=$(printf '_%.0s' {1..64})
  local want
  want=$(printf '%s\r\n' "$rule" "Programme Error" "" "Disk Full" "$rule" "" "")
  tr -d '\n' <"$1" | grep -qF -- "$(tr -d '\n' <<<"$want")STOP in line 0 of module BRONKIV  at address " ||
    fail "no Disk Full block followed by the stop report; the run ended with: $(tail -c 400 "$1")"
}

# Every entry of the ELM drive is a whole ELM file: nothing else (no
# temporary or probe file), nothing short.
check_all_whole() {
  local name size
  for name in $(ls -A "$elm"); do
    [[ $name =~ ^[0-9]+\.elm$ ]] || fail "stray file on the ELM drive: $name"
    size=$(stat -c %s "$elm/$name")
    [[ $size == 163 ]] || fail "$name holds $size bytes, not 163"
    [[ $(head -c 10 "$elm/$name") == "Ceres     " ]] || fail "$name does not start with the name"
    [[ $(tail -c 2 "$elm/$name" | od -An -c | tr -d ' ') == '\r\n' ]] || fail "$name does not end in CR LF"
  done
}

# Old or new content, never a mix: every record here is the same orbit, so
# each line is the first one's but for its number (columns 11-20) and its
# stamp's time, which must be whole.
check_line() {  # check_line NUMBER
  local line reference
  line=$(head -c 161 "$elm/$1.elm")
  reference=$(head -c 161 "$elm/1.elm")
  [[ ${line:0:10}${line:20:105} == "${reference:0:10}${reference:20:105}" ]] ||
    fail "$1.elm differs from 1.elm beyond its number: $line"
  [[ ${line:10:10} == "$(printf '%-10s' "$1")" ]] || fail "$1.elm: number slot '${line:10:10}'"
  [[ ${line:125} =~ ^Astorb\.data\ [0-9]{2}-[A-Z][a-z]{2}-[0-9]{4}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\ {4}$ ]] ||
    fail "$1.elm: stamp '${line:125}'"
}

# The last path on the progress line is the file that did not fit.
last_progress() { grep -a -o 'e:\\[0-9]*\.elm' "$1" | tail -1 | sed 's/^e:\\//'; }

run_block "$tmp/out1"
check_disk_full_stop "$tmp/out1"
check_all_whole
written=$(ls "$elm" | wc -l)
failed=$(last_progress "$tmp/out1")
((written >= 10 && written < 300)) || fail "$written files on a disk meant to fill after about 64"
[[ $failed == "$((written + 1)).elm" ]] ||
  fail "the run stopped at $failed with $written files written; expected the next one to fail"
[[ ! -e $elm/$failed ]] || fail "the file that did not fit, $failed, was left behind"
for ((i = 1; i <= written; i++)); do
  [[ -f $elm/$i.elm ]] || fail "$i.elm is missing though a later one was written"
  check_line "$i"
done

# The same range again on the full disk: the existing files are rewritten
# whole (their stamps may change), the first new one fails again.
run_block "$tmp/out2"
check_disk_full_stop "$tmp/out2"
check_all_whole
[[ $(ls "$elm" | wc -l) == "$written" ]] || fail "the rerun left $(ls "$elm" | wc -l) files, expected $written"
[[ $(last_progress "$tmp/out2") == "$failed" ]] ||
  fail "the rerun stopped at $(last_progress "$tmp/out2"), expected $failed"
for ((i = 1; i <= written; i++)); do check_line "$i"; done

# --- Out of inodes with space to spare: the file system is just as full for
# a new file, so the same stop; the files before it are whole.
umount "$elm"
mount -t tmpfs -o size=1m,nr_inodes=20,mode=0755 tmpfs "$elm" ||
  fail "cannot mount the tmpfs with few inodes"
run_block "$tmp/out3"
check_disk_full_stop "$tmp/out3"
check_all_whole
written=$(ls "$elm" | wc -l)
((written >= 10 && written < 20)) || fail "$written files on a disk of 20 inodes"
[[ $(last_progress "$tmp/out3") == "$((written + 1)).elm" ]] ||
  fail "the run stopped at $(last_progress "$tmp/out3") with $written files written"
for ((i = 1; i <= written; i++)); do check_line "$i"; done
echo "PASS"
