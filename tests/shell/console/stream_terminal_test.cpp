// Whether standard error's terminal redraws a line in place, from isatty
// and TERM.
#include "shell/console/stream_terminal.h"

#include <gtest/gtest.h>

namespace {

TEST(IsSmartTerminal, TtyWithATermThatIsNotDumb) {
  EXPECT_TRUE(IsSmartTerminal(true, "xterm-256color"));
  EXPECT_FALSE(IsSmartTerminal(true, "dumb"));
  EXPECT_FALSE(IsSmartTerminal(true, nullptr));
  EXPECT_FALSE(IsSmartTerminal(true, ""));
  EXPECT_FALSE(IsSmartTerminal(false, "xterm"));
}

}  // namespace
