// Termination signals end the run at the next console operation.
#include "shell/signals.h"

#include <signal.h>

#include <gtest/gtest.h>

#include "shell/program_end.h"
#include "support/scripted_console.h"

namespace {

TEST(Signals, PendingSignalEndsTheNextConsoleOperation) {
  struct Row {
    const char* name;
    void (*operation)(Console&);
  };
  const Row rows[] = {
      {"PrintLine", [](Console& c) { c.PrintLine("x"); }},
      {"PrintText", [](Console& c) { c.PrintText("x"); }},
      {"KeyPoll", [](Console& c) { c.KeyPoll(); }},
      {"WaitForKey", [](Console& c) { c.WaitForKey(); }},
      {"LineInput", [](Console& c) { c.LineInput("", true); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh console for each row starts with two scripted keys, k and Enter, so a count of 2
    // afterwards shows that the signal was noticed before any input was read.
    ScriptedConsole sc("k<Enter>");
    SimulateTerminationSignal(SIGTERM);
    try {
      row.operation(sc.console());
      ADD_FAILURE() << "no end";
    } catch (const ProgramEnd& end) {
      // The status follows the shell convention of 128 plus the signal number: SIGTERM is 15,
      // giving 143.
      EXPECT_EQ(end.status, 128 + SIGTERM);
    }
    // The pending signal lives outside the console, so it is cleared here for the next row and the
    // final check.
    SimulateTerminationSignal(0);
    EXPECT_EQ(sc.KeysLeft(), 2u);  // nothing was taken
  }
  EXPECT_NO_THROW(CheckTerminationSignal());
}

TEST(Signals, RealSignalsSetTheFlagAndWakeWaits) {
  // Handlers must be in place before raise, because the default action of SIGHUP would end the
  // test process.
  InstallSignalHandlers();
  ASSERT_GE(SignalWakeFd(), 0);
  raise(SIGHUP);
  EXPECT_EQ(PendingTerminationSignal(), SIGHUP);
  EXPECT_THROW(CheckTerminationSignal(), ProgramEnd);
  SimulateTerminationSignal(0);
  raise(SIGWINCH);
  EXPECT_TRUE(TakeResizeSignal());
  EXPECT_FALSE(TakeResizeSignal());
  // Compared with an earlier reading, so the starting count need not be zero.
  const int continues = ContinueCount();
  raise(SIGCONT);
  EXPECT_EQ(ContinueCount(), continues + 1);
  DrainSignalWake();
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
}

}  // namespace
