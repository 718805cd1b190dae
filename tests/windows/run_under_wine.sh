#!/usr/bin/env bash
# Runs one test of the Windows build under Wine, in the prefix that the
# wine_prefix fixture made for this run.
#   run_under_wine.sh WINE PREFIX exe TEST.exe [ARG...]  a cross-compiled test program
#   run_under_wine.sh WINE PREFIX run COMMAND [ARG...]   a script whose program is
#                                                   the build's vantrel-wine
# Exits 77, which CTest shows as skipped, when there is no Wine or the prefix
# could not be made.
set -uo pipefail
wine=$1 prefix=$2 how=$3
shift 3
if [[ -z $wine || ! -x $wine ]]; then
  echo "SKIP: Wine is not installed (tools/install-deps windows)"
  exit 77
fi
if [[ ! -f $prefix/system.reg ]]; then
  echo "SKIP: no Wine prefix at $prefix (the wine_prefix fixture failed)"
  exit 77
fi
export WINEPREFIX=$prefix WINEDEBUG=-all
source "$(dirname "$0")/wine_layout.sh"
case $how in
  exe) exec $wine_layout "$wine" "$@" ;;
  run) exec "$@" ;;
  *) echo "run_under_wine.sh: unknown kind $how" >&2; exit 2 ;;
esac
