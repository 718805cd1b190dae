// --help and --version answer and end; every other argument list is left to
// the interactive program, with nothing printed.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An empty status means the command line was not answered and the interactive program should
// start; 0 means it was answered and the run ends.
struct Answer {
  std::optional<int> status;
  std::string printed;
};

// The vector is taken by value because argv needs writable characters that outlive the call. As in
// main, argv ends in a null pointer that argc leaves out: {"vantrel", "--help"} gives argc 2 and
// three pointers.
Answer Answered(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  const std::optional<int> status =
      AnswerCommandLine(static_cast<int>(args.size()), argv.data());
  // Fetching the text also ends the capture begun above, so each call must reach this line before
  // the next one starts capturing.
  return {status, testing::internal::GetCapturedStdout()};
}

TEST(AnswerCommandLine, VersionIsOneLineWithTheReleaseAndBuildVersion) {
  const Answer answer = Answered({"vantrel", "--version"});
  EXPECT_EQ(answer.status, std::optional<int>(0));
  EXPECT_EQ(answer.printed, "vantrel 3d (3.4.0)\n");
}

TEST(AnswerCommandLine, HelpGivesUsageVariablesAndManualPage) {
  const Answer answer = Answered({"vantrel", "--help"});
  EXPECT_EQ(answer.status, std::optional<int>(0));
  // With a start position of 0, rfind can match only at the very beginning, so text before the
  // usage line gives npos.
  EXPECT_EQ(answer.printed.rfind("Usage: vantrel [--help | --version]\n", 0), 0u)
      << answer.printed;
  for (const char* part : {"ASTORB.DAT", "VANTREL_DRIVE_A ... VANTREL_DRIVE_Z",
                           "$HOME", "set but empty variable means no such drive",
                           "Quimbel.ini", "man vantrel\n"}) {
    SCOPED_TRACE(part);
    EXPECT_NE(answer.printed.find(part), std::string::npos);
  }
  // A help text is read in an 80-column terminal.
  std::istringstream lines(answer.printed);
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 79u);
  }
}

// Options count only when spelled exactly and standing alone: "-h", "--HELP" and even "--help"
// followed by "--version" are left unanswered.
TEST(AnswerCommandLine, AnyOtherArgumentsStartTheProgramSilently) {
  const std::vector<std::vector<std::string>> rows = {
      {"vantrel"},
      {"vantrel", ""},
      {"vantrel", "-h"},
      {"vantrel", "--HELP"},
      {"vantrel", "--versions"},
      {"vantrel", "help"},
      {"vantrel", "--help", "--version"},
      {"vantrel", "--version", "extra"},
      {"vantrel", "astorb.dat"},
  };
  for (const auto& row : rows) {
    // The brackets keep an empty argument visible: the second row traces as "[vantrel] [] ".
    std::string trace;
    for (const std::string& arg : row) trace += "[" + arg + "] ";
    SCOPED_TRACE(trace);
    const Answer answer = Answered(row);
    EXPECT_EQ(answer.status, std::nullopt);
    EXPECT_EQ(answer.printed, "");
  }
}

TEST(AnswerCommandLine, NoArgumentVectorAtAllStartsTheProgram) {
  EXPECT_EQ(AnswerCommandLine(0, nullptr), std::nullopt);
}

}  // namespace
