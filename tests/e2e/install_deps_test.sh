#!/usr/bin/env bash
# tools/install-deps with stand-ins for apt-get and sudo that only log their
# calls, so that nothing is installed and no network is needed: packages
# already there change nothing and say so; a missing one is installed (with
# the package lists updated first) as root or through sudo, and alone; with
# neither, one line names the command to run. clang's runtime package is the
# one of its own major version.
# Usage: install_deps_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

source "$(dirname "$0")/lib/common.sh"

command -v dpkg-query >/dev/null || skip "not a Debian system (no dpkg-query)"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Readable by an unprivileged user, for the rows that run as one.
chmod 755 "$tmp"
cp "$root/tools/install-deps" "$tmp/install-deps"
bash=$(command -v bash)
log="$tmp/calls.log"
: >"$log"
chmod 666 "$log"

# fakes/: apt-get and sudo that log their arguments; bare/: only what the
# script needs besides them, so that no sudo can be found.
mkdir "$tmp/fakes" "$tmp/bare"
for tool in apt-get sudo; do
  printf '#!%s\necho "%s $*" >>%q\nexit "${FAKE_STATUS:-0}"\n' "$bash" "$tool" "$log" >"$tmp/fakes/$tool"
  chmod 755 "$tmp/fakes/$tool"
done
# clang of a major version no release has, and its runtime package offered
# by apt-cache when FAKE_CANDIDATE is set.
printf '#!%s\necho "Debian clang version 99.0.1"\n' "$bash" >"$tmp/fakes/clang"
printf '#!%s\nprintf "%%s:\\n  Installed: (none)\\n  Candidate: %%s\\n" "$2" "${FAKE_CANDIDATE:-(none)}"\n' \
  "$bash" >"$tmp/fakes/apt-cache"
chmod 755 "$tmp/fakes/clang" "$tmp/fakes/apt-cache"
# dpkg with this machine's architecture and the foreign ones of
# FAKE_FOREIGN, logging an added one.
native=$(dpkg --print-architecture)
printf '#!%s\ncase $1 in\n  --print-architecture) echo %s ;;\n' "$bash" "$native" >"$tmp/fakes/dpkg"
printf '  --print-foreign-architectures) printf "%%s\\n" ${FAKE_FOREIGN-} ;;\n' >>"$tmp/fakes/dpkg"
printf '  --add-architecture) echo "dpkg $*" >>%q; exit "${FAKE_STATUS:-0}" ;;\n' "$log" >>"$tmp/fakes/dpkg"
printf '  *) exit 2 ;;\nesac\n' >>"$tmp/fakes/dpkg"
chmod 755 "$tmp/fakes/dpkg"
for tool in dpkg-query env grep tr; do ln -s "$(command -v "$tool")" "$tmp/bare/$tool"; done
ln -s "$tmp/fakes/dpkg" "$tmp/bare/dpkg"
ln -s "$tmp/fakes/apt-get" "$tmp/bare/apt-get"
ln -s "$tmp/fakes/apt-cache" "$tmp/bare/apt-cache"

as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
no_user=""
if ((EUID != 0)); then
  unprivileged=""
elif ! command -v setpriv >/dev/null; then
  unprivileged=none no_user="setpriv is not installed"
elif ! as_nobody true 2>/dev/null; then
  unprivileged=none no_user="setpriv cannot switch to user 65534 here"
else
  unprivileged=as_nobody
fi

absent=vantrel-test-absent-package
if [[ $(dpkg-query -W -f='${db:Status-Abbrev}' "$absent" 2>/dev/null) == ii* ]]; then
  fail "$absent is installed here"
fi
status_before=$(cksum </var/lib/dpkg/status)

# run WHO PATH ARGS...: the script's status, output and error in $status,
# $out, $err; WHO is "root", "user" or "-" (as this test runs).
run() {
  local who=$1 path=$2 prefix=()
  shift 2
  case $who in
    root) ((EUID == 0)) || return 1 ;;
    user) [[ $unprivileged != none ]] || return 1
          [[ -n $unprivileged ]] && prefix=("$unprivileged") ;;
  esac
  : >"$log"
  status=0
  "${prefix[@]}" env PATH="$path" "$bash" "$tmp/install-deps" "$@" \
    </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
  out=$(cat "$tmp/out") err=$(cat "$tmp/err")
}

with_fakes="$tmp/fakes:$PATH"
me=tools/install-deps
skipped=()

# Installed already: nothing is run, nothing changes, and it says so; also
# for a user who could not install anything.
for who in - user; do
  run "$who" "$with_fakes" --packages bash coreutils dpkg || { skipped+=("installed, as $who: cannot run as an unprivileged user: $no_user"); continue; }
  [[ $status == 0 ]] || fail "installed, as $who: status $status ($err)"
  [[ $out == "$me: nothing missing for the packages given" ]] || fail "installed, as $who: output '$out'"
  [[ -z $err ]] || fail "installed, as $who: error output '$err'"
  [[ ! -s $log ]] || fail "installed, as $who: ran $(cat "$log")"
done
run - "$with_fakes" build || true
[[ $status == 0 && $out == "$me: nothing missing for build" && ! -s $log ]] ||
  echo "note: the build's packages are not all installed here: $out"

# One missing among installed ones: updated lists, then only it.
if run root "$with_fakes" --packages bash "$absent"; then
  [[ $status == 0 ]] || fail "as root: status $status ($err)"
  [[ $out == "$me: installing $absent (for the packages given)" ]] || fail "as root: output '$out'"
  expected="apt-get update -qq"$'\n'"apt-get install -y -qq $absent"
  [[ $(cat "$log") == "$expected" ]] || fail "as root, calls: $(cat "$log")"
  # A refusal by apt-get is a failure that names the command.
  FAKE_STATUS=100 run root "$with_fakes" --packages "$absent"
  [[ $status == 1 ]] || fail "apt-get failing: status $status"
  [[ $err == "$me: updating the package lists failed; run: apt-get update && apt-get install $absent" ]] ||
    fail "apt-get failing: error output '$err'"
else
  skipped+=("as root: not running as root")
fi

if run user "$with_fakes" --packages "$absent"; then
  [[ $status == 0 ]] || fail "through sudo: status $status ($err)"
  # Not a terminal: sudo must not wait for a password nobody can type.
  expected="sudo -n env DEBIAN_FRONTEND=noninteractive apt-get update -qq"$'\n'
  expected+="sudo -n env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $absent"
  [[ $(cat "$log") == "$expected" ]] || fail "through sudo, calls: $(cat "$log")"

  run user "$tmp/bare" --packages bash "$absent"
  [[ $status == 1 ]] || fail "no sudo: status $status"
  [[ -z $out ]] || fail "no sudo: output '$out'"
  [[ $err == "$me: missing Debian packages for the packages given (no root, no sudo); run: sudo apt-get update && sudo apt-get install $absent" ]] ||
    fail "no sudo: error output '$err'"
  [[ ! -s $log ]] || fail "no sudo: ran $(cat "$log")"
else
  skipped+=("through sudo and without: cannot run as an unprivileged user: $no_user")
fi

# A package of another architecture (the aarch64 build's arm64 libraries):
# dpkg gets the architecture first where it lacks it, then the lists are
# updated, so that they hold the package; where dpkg has it already, only
# the package; without root or sudo the command to run names both steps.
run - "$with_fakes" --packages "dpkg:$native" "bash:$native"
[[ $status == 0 && $out == "$me: nothing missing for the packages given" && ! -s $log ]] ||
  fail "native packages named with their architecture: status $status, output '$out', calls: $(cat "$log")"
if run root "$with_fakes" --packages bash "$absent:arm64"; then
  [[ $status == 0 ]] || fail "arm64, as root: status $status ($err)"
  [[ $out == "$me: installing $absent:arm64 (for the packages given)"$'\n'"$me: adding the arm64 architecture to dpkg" ]] ||
    fail "arm64, as root: output '$out'"
  expected="dpkg --add-architecture arm64"$'\n'"apt-get update -qq"$'\n'"apt-get install -y -qq $absent:arm64"
  [[ $(cat "$log") == "$expected" ]] || fail "arm64, as root, calls: $(cat "$log")"
  FAKE_FOREIGN="i386 arm64" run root "$with_fakes" --packages "$absent:arm64"
  [[ $status == 0 && $(cat "$log") == $'apt-get update -qq\napt-get install -y -qq '"$absent:arm64" ]] ||
    fail "arm64 there already: status $status, calls: $(cat "$log")"
  FAKE_STATUS=2 run root "$with_fakes" --packages "$absent:arm64"
  [[ $status == 1 && $err == "$me: adding the arm64 architecture failed; run: dpkg --add-architecture arm64 && apt-get update && apt-get install $absent:arm64" ]] ||
    fail "dpkg refusing the architecture: status $status, error output '$err'"
else
  skipped+=("arm64 as root: not running as root")
fi
if run user "$tmp/bare" --packages "$absent:arm64"; then
  [[ $status == 1 && ! -s $log ]] || fail "arm64, no sudo: status $status, calls: $(cat "$log")"
  [[ $err == "$me: missing Debian packages for the packages given (no root, no sudo); run: sudo dpkg --add-architecture arm64 && sudo apt-get update && sudo apt-get install $absent:arm64" ]] ||
    fail "arm64, no sudo: error output '$err'"
else
  skipped+=("arm64 without sudo: cannot run as an unprivileged user: $no_user")
fi
run - "$with_fakes" aarch64 aarch64-test || true
[[ $status == 0 && $out == "$me: nothing missing for aarch64 aarch64-test" && ! -s $log ]] ||
  echo "note: the aarch64 build's packages are not all installed here: $out"

# The sanitizer runtime follows the installed clang's major version, and is
# left out where the release has no such package.
if run root "$with_fakes" fuzz; then
  clang_call=""
  [[ $(dpkg-query -W -f='${db:Status-Abbrev}' clang 2>/dev/null) == ii* ]] ||
    clang_call=$'\napt-get install -y -qq clang'
  [[ $status == 0 && -z $err ]] || fail "fuzz, no runtime package: status $status ($err)"
  [[ $(cat "$log") == "${clang_call:+apt-get update -qq$clang_call}" ]] ||
    fail "fuzz, no runtime package, calls: $(cat "$log")"
  FAKE_CANDIDATE=1:99.0.1-1 run root "$with_fakes" fuzz
  [[ $status == 0 ]] || fail "fuzz: status $status ($err)"
  [[ $(cat "$log") == "apt-get update -qq$clang_call"$'\napt-get install -y -qq libclang-rt-99-dev' ]] ||
    fail "fuzz, calls: $(cat "$log")"
  [[ $out == *"$me: installing libclang-rt-99-dev (for fuzz)" ]] || fail "fuzz: output '$out'"
else
  skipped+=("the clang runtime: not running as root")
fi

# setpriv: nothing to do where the program is there (util-linux holds it on
# Debian 12); where it is missing, its own package after fresh lists, or a
# note that none is offered.
if command -v setpriv >/dev/null; then
  run - "$with_fakes" --packages bash setpriv
  [[ $status == 0 && $out == "$me: nothing missing for the packages given" && ! -s $log ]] ||
    fail "setpriv there: status $status, output '$out', calls: $(cat "$log")"
else
  skipped+=("setpriv there: setpriv is not installed")
fi
if FAKE_CANDIDATE=2.41-1 run root "$tmp/bare" --packages setpriv; then
  [[ $status == 0 && $out == "$me: installing setpriv (for the packages given)" ]] ||
    fail "setpriv missing: status $status, output '$out' ($err)"
  [[ $(cat "$log") == $'apt-get update -qq\napt-get install -y -qq setpriv' ]] ||
    fail "setpriv missing, calls: $(cat "$log")"
  run root "$tmp/bare" --packages setpriv
  [[ $status == 0 && -z $out && $err == "$me: setpriv is missing and no package of that name is offered here;"* ]] ||
    fail "setpriv missing, no package: status $status, output '$out', error '$err'"
  [[ $(cat "$log") == "apt-get update -qq" ]] || fail "setpriv missing, no package, calls: $(cat "$log")"
else
  skipped+=("setpriv missing: not running as root")
fi

run - "$with_fakes" build nonsense
[[ $status == 64 && $err == usage:* && ! -s $log ]] || fail "unknown group: status $status, '$err'"

# The README's table names every package of every list, so that a reader
# on another system knows what each step needs.
eval "$(sed -n '/^packages_of() {$/,/^}$/p' "$root/tools/install-deps")"
groups=$(sed -n '/^packages_of() {$/,/^}$/p' "$root/tools/install-deps" | grep -oE '^ +[a-z0-9-]+\)' | tr -d ' )')
[[ $groups == *test* ]] || fail "no package lists found in tools/install-deps"
table=" $(sed -n '/^## Requirements/,/^## /p' "$root/README.md" | grep '^|' | tr '|,\n' '   ') "
for group in $groups; do
  for package in $(packages_of "$group"); do
    [[ $table == *" $package "* ]] || fail "the README's table lacks $package ($group)"
  done
done

[[ $(cksum </var/lib/dpkg/status) == "$status_before" ]] || fail "the package database changed"
for s in "${skipped[@]}"; do echo "SKIP: $s"; done
((${#skipped[@]} == 0)) || exit 77
echo "PASS"
