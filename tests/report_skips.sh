#!/usr/bin/env bash
# The reason of every test the last ctest run in <build-dir> skipped, one
# line each. CTest shows a skipped test only as "Skipped": its output, where
# the reason is, goes to the log alone.
# Usage: tests/report_skips.sh <build-dir>
set -euo pipefail
log="${1:?usage: tests/report_skips.sh <build-dir>}/Testing/Temporary/LastTest.log"
[[ -f $log ]] || exit 0
# End-to-end scripts print "SKIP: <reason>"; GoogleTest prints
# "<file>:<line>: Skipped" with the message on the lines after it.
awk '
  /^[0-9]+\/[0-9]+ Testing: / { name = $3; reason = 0; next }
  /^SKIP: / { print "skipped " name ": " substr($0, 7); next }
  / Skipped$/ { reason = 1; next }
  reason && NF { print "skipped " name ": " $0; reason = 0; next }
  reason && !NF { reason = 0 }
' "$log"
