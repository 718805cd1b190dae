// The Windows console's halves: which drawing the environment asks for.
// The halves themselves need a console window, which the unit tests under
// Wine do not have: tests/windows/console_tmux_test.sh runs them in one.
#include "shell/console/terminal_console_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(ConsoleDrawingFromEnvironment, OnlyApiTurnsTheSequencesOff) {
  struct Row {
    std::optional<std::string> value;
    ConsoleDrawing drawing;
  };
  const Row rows[] = {
      {std::nullopt, ConsoleDrawing::kSequencesWhereTaken},
      {"api", ConsoleDrawing::kOutputApi},
      {"sequences", ConsoleDrawing::kSequencesWhereTaken},
      {"API", ConsoleDrawing::kSequencesWhereTaken},
      {"api ", ConsoleDrawing::kSequencesWhereTaken},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value.value_or("(unset)"));
    // An empty value removes the variable.
    ASSERT_EQ(_putenv_s("VANTREL_CONSOLE_DRAWING", row.value.value_or("").c_str()), 0);
    EXPECT_EQ(ConsoleDrawingFromEnvironment(), row.drawing);
  }
  _putenv_s("VANTREL_CONSOLE_DRAWING", "");
}

}  // namespace
