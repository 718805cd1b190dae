# What a run wrote on standard error: source it from an e2e script.
#
#   source "$(dirname "$0")/lib/stderr.sh"
#   stderr_is "$dir/err" "vantrel: Disk full (error 61)" || fail "..."
#
# Every failure a run shows writes one line there: "vantrel: ", the code's
# message, " (error N)" and, where known, ": " and what it concerns (a host
# path, a record). A line given without that last part matches it with any.

# stderr_is FILE [LINE...]: FILE holds exactly these lines, in order (none
# when none are given).
stderr_is() {
  local file=$1
  shift
  local -a got
  mapfile -t got <"$file"
  ((${#got[@]} == $#)) || return 1
  local i
  for ((i = 1; i <= $#; i++)); do
    [[ ${got[i - 1]} == "${!i}" || ${got[i - 1]} == "${!i}: "* ]] || return 1
  done
}

# stderr_text FILE: its lines joined by "|", for a failure message.
stderr_text() { tr '\n' '|' <"$1"; }
