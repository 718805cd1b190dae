// RecordedLog: a FailureLog that keeps the lines a run would write on
// standard error, for a test to compare.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/startup/program.h"

struct RecordedLog final : FailureLog {
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};
