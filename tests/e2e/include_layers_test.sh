#!/usr/bin/env bash
# Includes point down the layers, never up: textconv <- shell <- conversion
# <- download <- command_line <- main.cpp, and inside shell base <- files <-
# console <- startup. A file includes its own layer and those below it; an
# include that names no layer (a relative path, a new folder) fails too, so
# that a new room is placed here before it is used. Then the check's own
# cases: each kind of upward include in a small tree must be named.
# Usage: include_layers_test.sh [<path-to-vantrel> <build-dir>] (not used:
# it reads the sources).
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

# check_layers SRC: every file under SRC whose includes run up or leave the
# layers, one line each ("shell/files/a.cpp:3: shell/files includes
# shell/console/b.h"); status 1 when there is one.
check_layers() {
  local files
  mapfile -t files < <(cd "$1" && find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | sort)
  [[ ${#files[@]} -gt 0 ]] || { echo "$1: no sources"; return 1; }
  (cd "$1" && awk '
    BEGIN {
      n = split("textconv shell/base shell/files shell/console shell/startup conversion download command_line main", order, " ")
      for (i = 1; i <= n; i++) rank[order[i]] = i
      bad = 0
    }
    # The layer of a path under src/ or of an include: shell by its room.
    function layer(path,   parts) {
      if (path ~ /^shell\/[^\/]+\/./) { split(path, parts, "/"); return "shell/" parts[2] }
      if (path ~ /^(textconv|conversion|download)\/./) { sub(/\/.*/, "", path); return path }
      if (path ~ /^command_line\.(h|cpp)$/) return "command_line"
      if (path == "main.cpp") return "main"
      return ""
    }
    FNR == 1 {
      here = layer(FILENAME)
      if (!(here in rank)) { print FILENAME ": in no layer"; bad = 1 }
    }
    /^[ \t]*#[ \t]*include[ \t]*["<]/ {
      target = $0
      sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", target)
      sub(/[">].*$/, "", target)
      there = layer(target)
      if ($0 ~ /include[ \t]*</ && there == "") next  # a system or library header
      if (!(there in rank)) {
        print FILENAME ":" FNR ": " target " is in no layer"; bad = 1
      } else if ((here in rank) && rank[there] > rank[here]) {
        print FILENAME ":" FNR ": " here " includes " target; bad = 1
      }
    }
    END { exit bad }' "${files[@]}")
}

if ! found=$(check_layers "$E2E_ROOT/src"); then
  fail "includes that run up:
$found"
fi

# The check itself: a tree of files that keep the layers passes; each row
# adds one file (path, include) that must be named.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
put() {  # put TREE PATH INCLUDE-LINE
  mkdir -p "$(dirname "$1/$2")"
  printf '// a fixture\n%s\n' "$3" >>"$1/$2"
}
good="$tmp/good"
put "$good" textconv/a.h '#include <string>'
put "$good" shell/base/a.h '#include "textconv/a.h"'
put "$good" shell/files/a.cpp '#include "shell/base/a.h"'
put "$good" shell/console/a.cpp '#include "shell/files/a.h"'
put "$good" shell/console/b_windows.cpp '#  include  <windows.h>'
put "$good" shell/startup/a.cpp '#include "shell/console/a.h"'
put "$good" conversion/a.cpp '#include "shell/startup/a.h"'
put "$good" download/a.cpp '#include "conversion/a.h"'
put "$good" command_line.cpp '#include "download/a.h"'
put "$good" main.cpp '#include "command_line.h"'
found=$(check_layers "$good") || fail "a tree that keeps the layers: $found"

rows=(
  'shell/files/x.cpp|#include "shell/console/a.h"|shell/files includes shell/console/a.h'
  'shell/console/x.cpp|#include "shell/startup/a.h"|shell/console includes shell/startup/a.h'
  'shell/files/x.h|#include "shell/startup/a.h"|shell/files includes shell/startup/a.h'
  'shell/base/x.cpp|#include "shell/files/a.h"|shell/base includes shell/files/a.h'
  'shell/base/x_windows.cpp|  #  include "shell/console/a.h"|shell/base includes shell/console/a.h'
  'textconv/x.cpp|#include "shell/base/a.h"|textconv includes shell/base/a.h'
  'shell/startup/x.cpp|#include "conversion/a.h"|shell/startup includes conversion/a.h'
  'conversion/x.cpp|#include "download/a.h"|conversion includes download/a.h'
  'download/x.cpp|#include <command_line.h>|download includes command_line.h'
  'command_line.cpp|#include "main.cpp"|command_line includes main.cpp'
  'shell/files/x.cpp|#include "../startup/a.h"|../startup/a.h is in no layer'
  'shell/files/x.cpp|#include "a.h"|a.h is in no layer'
  'shell/files/x.cpp|#include "shell/ui/a.h"|shell/ui/a.h is in no layer'
  'shell/x.cpp|#include "shell/base/a.h"|shell/x.cpp: in no layer'
  'shell/ui/x.cpp|#include "shell/base/a.h"|shell/ui/x.cpp: in no layer'
)
for row in "${rows[@]}"; do
  IFS='|' read -r path line expected <<<"$row"
  case="$path: $line"
  rm -rf "$tmp/bad" && cp -r "$good" "$tmp/bad"
  put "$tmp/bad" "$path" "$line"
  status=0
  found=$(check_layers "$tmp/bad") || status=$?
  [[ $status == 1 && $found == *"$expected"* && $(wc -l <<<"$found") == 1 ]] ||
    fail "status $status, '$found'"
done
echo PASS
