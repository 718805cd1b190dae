// Termination signals end the run at the next console operation; fatal
// ones put the terminal back and then end the program as they would have.
#include "shell/base/signals.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "shell/base/program_end.h"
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
    ScriptedConsole sc("k<Enter>");
    SimulateTerminationSignal(SIGTERM);
    try {
      row.operation(sc.console());
      ADD_FAILURE() << "no end";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 128 + SIGTERM);
    }
    SimulateTerminationSignal(0);
    EXPECT_EQ(sc.KeysLeft(), 2u);  // nothing was taken
  }
  EXPECT_NO_THROW(CheckTerminationSignal());
}

TEST(Signals, RealSignalsSetTheFlagAndWakeWaits) {
  InstallSignalHandlers();
  ASSERT_GE(SignalWakeFd(), 0);
  raise(SIGHUP);
  EXPECT_EQ(PendingTerminationSignal(), SIGHUP);
  EXPECT_THROW(CheckTerminationSignal(), ProgramEnd);
  SimulateTerminationSignal(0);
  raise(SIGWINCH);
  EXPECT_TRUE(TakeResizeSignal());
  EXPECT_FALSE(TakeResizeSignal());
  const int continues = ContinueCount();
  raise(SIGCONT);
  EXPECT_EQ(ContinueCount(), continues + 1);
  raise(SIGQUIT);
  EXPECT_EQ(PendingTerminationSignal(), SIGQUIT);
  try {
    CheckTerminationSignal();
    ADD_FAILURE() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 131);
  }
  SimulateTerminationSignal(0);
  DrainSignalWake();
  signal(SIGQUIT, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
}

// `nohup vantrel convert ...` and a job a shell started in the background
// come with SIGHUP, or SIGINT and SIGQUIT, ignored: they stay ignored, so a
// hangup does not end the run the user protected.
TEST(Signals, SignalsIgnoredAtStartStayIgnored) {
  for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    const pid_t child = ::fork();
    if (child == 0) {
      signal(signal_number, SIG_IGN);
      InstallSignalHandlers();
      raise(signal_number);
      ::_exit(PendingTerminationSignal() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the ignored signal was taken";
  }
}

// The restore hook of a child that a fatal signal ends: it leaves a mark
// in a pipe, as the terminal's hook puts its modes back.
int mark_fd = -1;
void LeaveMark() {
  const char mark = 'R';
  [[maybe_unused]] ssize_t n = ::write(mark_fd, &mark, 1);
}

// A page the process may not touch: writing to it is a real fault, where a
// null pointer would be caught first by the undefined-behaviour checker of
// the sanitizer build.
volatile int* NoAccessPage() {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return static_cast<volatile int*>(page);
}

// Recurses until the stack runs out; the array keeps each frame real.
int Overflow(int depth) {
  if (depth < 0) return 0;  // never: the stack runs out long before
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return Overflow(depth + 1) + frame[0];
}

TEST(Signals, FatalSignalsPutTheTerminalBackAndStillEndTheProgram) {
  struct Row {
    const char* what;
    int signal_number;
    void (*cause)();
  } rows[] = {
      {"raised SIGSEGV", SIGSEGV, [] { raise(SIGSEGV); }},
      {"a bad access", SIGSEGV, [] { *NoAccessPage() = 1; }},
      {"a stack overflow", SIGSEGV, [] { Overflow(0); }},
      {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }},
      {"abort", SIGABRT, [] { std::abort(); }},
      {"SIGFPE", SIGFPE, [] { raise(SIGFPE); }},
      {"SIGILL", SIGILL, [] { raise(SIGILL); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      mark_fd = fds[1];
      InstallSignalHandlers();
      SetTerminationRestoreHook(LeaveMark);
      row.cause();
      ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), row.signal_number);
    char marks[8] = {};
    const ssize_t got = ::read(fds[0], marks, sizeof marks);
    ::close(fds[0]);
    EXPECT_GE(got, 1) << "the restore hook did not run";
    EXPECT_EQ(marks[0], 'R');
  }
}

}  // namespace
