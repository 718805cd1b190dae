#!/usr/bin/env bash
# The Wine prefix of one test run, made once before the Windows tests and
# shared by them (making one takes several seconds; using it, a fraction of
# one). "wine_prefix.sh WINE PREFIX make" makes it afresh; "... end" stops
# its Wine server, so that no process of the run is left behind.
set -uo pipefail
wine=$1 prefix=$2 what=$3
if [[ -z $wine || ! -x $wine ]]; then
  echo "SKIP: Wine is not installed (tools/install-deps windows)"
  exit 77
fi
export WINEPREFIX=$prefix WINEDEBUG=-all
source "$(dirname "$0")/wine_layout.sh"
server=$(dirname "$wine")/wineserver
[[ -x $server ]] || server=$(command -v wineserver || true)
case $what in
  make)
    # A server of an earlier run dies a moment after -k; a new prefix in the
    # same place must not meet it (its socket is named after the folder's
    # inode, which the new folder may be given again).
    [[ -n $server && -d $prefix ]] && { "$server" -k 2> /dev/null; "$server" -w 2> /dev/null; }
    rm -rf "$prefix"
    $wine_layout "$wine" wineboot --init > "$prefix.log" 2>&1 || { cat "$prefix.log"; exit 1; }
    # The registry files are written when the server ends: wait for that.
    [[ -n $server ]] && "$server" -w < /dev/null > /dev/null 2>&1
    [[ -f $prefix/system.reg ]] || { echo "no prefix made at $prefix"; cat "$prefix.log"; exit 1; }
    # One server for the whole run, so that each test's start is quick; it
    # ends a minute after the last test, or at "end". Its streams are not
    # the test's, which CTest would wait for until the server ended.
    [[ -n $server ]] && "$server" -p60 < /dev/null > /dev/null 2>&1
    # A first program alone, before the tests start theirs side by side:
    # Wine finishes setting up the prefix on it.
    $wine_layout "$wine" cmd /c exit < /dev/null >> "$prefix.log" 2>&1
    exit 0
    ;;
  end)
    [[ -n $server ]] && { "$server" -k 2> /dev/null; "$server" -w 2> /dev/null; }
    exit 0
    ;;
esac
