// The failure log that main() hands the program when standard error is not
// the terminal the screen is drawn on: each line written whole, at once.
#pragma once

#include <string_view>

#include "shell/startup/program.h"

class StandardErrorLog final : public FailureLog {
 public:
  // The line and a line feed in one write. A standard error that cannot be
  // written changes nothing about the run or its status.
  void WriteLine(std::string_view line) override;
};
