// One write per line, so that lines from a run stay whole in a log that
// other writers share.
#include "shell/startup/standard_error_log.h"

#include <cstdio>
#include <string>

void StandardErrorLog::WriteLine(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}
