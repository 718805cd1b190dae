#!/usr/bin/env bash
# tools/run-demo, what `make run` starts: drive C becomes <build>/demo with
# the demo ASTORB.DAT in it, and nothing is written outside the build tree.
# First with a stand-in program that reports what it was given, then with the
# real one: at the end of redirected input it ends at the introduction, and a
# scripted run with Enter at both set-up questions converts the whole demo
# database into ELM files in the demo folder.
# Usage: demo_setup_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
run_demo="$root/tools/run-demo"

source "$(dirname "$0")/lib/common.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/home" "$tmp/work"
# Only the variables a user's login would have, and a home that must stay empty.
demo_env=(env -i PATH="$PATH" HOME="$tmp/home" TERM=dumb LC_ALL=C)

# Everything under $tmp except the build trees must stay as it is.
outside() { find "$tmp" -mindepth 1 -not -path "$tmp/build*" | sort; }
before=$(outside)

# --- A stand-in program ------------------------------------------------------
mkdir "$tmp/build"
cat >"$tmp/build/vantrel" <<'EOF'
#!/usr/bin/env bash
{ echo "drive_c=${VANTREL_DRIVE_C-unset}"; echo "cwd=$(pwd -P)"; echo "args=$#"; } >"$VANTREL_DRIVE_C/report"
exit 7
EOF
chmod +x "$tmp/build/vantrel"

status=0
(cd "$tmp/work" && "${demo_env[@]}" VANTREL_DRIVE_C=/elsewhere "$run_demo" ../build) || status=$?
[[ $status == 7 ]] || fail "the program's exit status did not come through: $status"
demo=$(realpath "$tmp/build/demo")
[[ -f $demo/report ]] || fail "the stand-in program did not run with drive C in the demo folder"
expected="drive_c=$demo
cwd=$demo
args=0"
[[ $(cat "$demo/report") == "$expected" ]] || fail "program saw: $(cat "$demo/report")"
cmp -s "$demo/astorb.dat" "$root/data/demo/astorb.dat" || fail "demo astorb.dat is not the sample"
cmp -s "$demo/README.md" "$root/data/demo/README.md" || fail "demo README is not the sample's"
[[ $(outside) == "$before" ]] || fail "written outside the build tree: $(outside)"

# A damaged copy is restored; what the program wrote there is kept.
echo damaged >"$demo/astorb.dat"
printf 'c:\r\nc:\\elm\r\n' >"$demo/Quimbel.ini"
status=0
"${demo_env[@]}" "$run_demo" "$tmp/build" || status=$?
[[ $status == 7 ]] || fail "second run: exit status $status"
cmp -s "$demo/astorb.dat" "$root/data/demo/astorb.dat" || fail "the damaged astorb.dat was not restored"
cmp -s "$demo/Quimbel.ini" <(printf 'c:\r\nc:\\elm\r\n') || fail "Quimbel.ini was changed"

# No program, no build directory: a message and status 1, nothing created.
mkdir "$tmp/build-empty"
for dir in "$tmp/build-empty" "$tmp/build-missing"; do
  status=0
  "${demo_env[@]}" "$run_demo" "$dir" 2>"$tmp/build-err" || status=$?
  [[ $status == 1 ]] || fail "$dir: exit status $status"
  grep -q '^run-demo: ' "$tmp/build-err" || fail "$dir: no message"
done
[[ ! -e $tmp/build-empty/demo && ! -e $tmp/build-missing ]] || fail "created a demo folder without a program"

# --- The real program ----------------------------------------------------------
mkdir "$tmp/build-real"
ln -s "$program" "$tmp/build-real/vantrel"
demo="$tmp/build-real/demo"

status=0
"${demo_env[@]}" "$run_demo" "$tmp/build-real" </dev/null >"$tmp/build-real.out" 2>&1 || status=$?
[[ $status == 0 ]] || fail "real program, stdin at EOF: exit status $status: $(cat "$tmp/build-real.out")"
grep -q 'Press any key to process the elements' "$tmp/build-real.out" || fail "no introduction"
[[ $(cd "$demo" && ls -A | LC_ALL=C sort | tr '\n' ' ') == "README.md astorb.dat " ]] ||
  fail "the introduction alone wrote files: $(ls -A "$demo")"

# A key, Enter at both set-up questions (the folders stay C:), B for a block
# run, start 1, end 9: every demo record becomes an ELM file.
status=0
printf 'x\n\nB\n1\n9\n' | "${demo_env[@]}" "$run_demo" "$tmp/build-real" >"$tmp/build-real.out" 2>&1 ||
  status=$?
[[ $status == 0 ]] || fail "scripted block run: exit status $status: $(tail -c 2000 "$tmp/build-real.out")"
cmp -s "$demo/Quimbel.ini" <(printf 'c:\r\nc:\r\n') || fail "Quimbel.ini: $(od -c "$demo/Quimbel.ini")"
for number in 1 4 153 433 434 1172 3200 20461 9; do
  file="$demo/$number.elm"
  [[ -f $file ]] || fail "no $number.elm; the demo folder holds: $(ls "$demo")"
  [[ $(stat -c %s "$file") == 163 ]] || fail "$number.elm is $(stat -c %s "$file") bytes"
  [[ $(tail -c2 "$file" | od -An -tx1 | tr -d ' ') == 0d0a ]] || fail "$number.elm does not end in CR LF"
done
line=$(head -c 161 "$demo/1.elm")
[[ ${line:0:21} == "Ceres     1         0" ]] || fail "1.elm name and number: '${line:0:21}'"
[[ ${line:104:4} == 2000 ]] || fail "1.elm equinox: '${line:104:4}'"
[[ ${line:111:10} == "2461300.5 " ]] || fail "1.elm epoch: '${line:111:10}'"
[[ ${line:125:12} == "Astorb.data " ]] || fail "1.elm stamp: '${line:125:12}'"
line=$(head -c 161 "$demo/9.elm")
[[ ${line:0:21} == "1927 LA             0" ]] || fail "9.elm (unnumbered) name and number: '${line:0:21}'"

[[ $(find "$tmp/home" -mindepth 1 | wc -l) == 0 ]] || fail "the home folder was written"
[[ $(outside) == "$before" ]] || fail "written outside the build tree: $(outside)"
echo "PASS"
