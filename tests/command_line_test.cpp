// The command line: the interactive program without arguments, --help and
// --version, and `convert` with every option's value and the combinations
// that are refused.
#include "command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell/host.h"

namespace {

CommandLine Parsed(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

std::string Trace(const std::vector<std::string>& args) {
  std::string trace;
  for (const std::string& arg : args) trace += "[" + arg + "] ";
  return trace;
}

void ExpectLinesFit(const std::string& text) {
  // A help text is read in an 80-column terminal.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 79u);
  }
}

// Convert options from `convert` and the rest.
ConvertOptions Converted(std::vector<std::string> args) {
  args.insert(args.begin(), {"vantrel", "convert"});
  const CommandLine line = Parsed(args);
  EXPECT_EQ(line.action, CommandLine::Action::kConvert) << Trace(args) << line.err;
  EXPECT_EQ(line.err, "");
  return line.convert;
}

TEST(ParseCommandLine, NoArgumentsStartTheInteractiveProgram) {
  EXPECT_EQ(Parsed({"vantrel"}).action, CommandLine::Action::kInteractive);
  EXPECT_EQ(ParseCommandLine(0, nullptr).action, CommandLine::Action::kInteractive);
}

TEST(ParseCommandLine, VersionIsOneLineWithTheReleaseAndBuildVersion) {
  const CommandLine line = Parsed({"vantrel", "--version"});
  EXPECT_EQ(line.action, CommandLine::Action::kEnd);
  EXPECT_EQ(line.status, 0);
  EXPECT_EQ(line.out, "vantrel 3d (3.4.0)\n");
  EXPECT_EQ(line.err, "");
}

TEST(ParseCommandLine, HelpGivesUsageVariablesAndManualPage) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const CommandLine line = Parsed({"vantrel", option});
    EXPECT_EQ(line.action, CommandLine::Action::kEnd);
    EXPECT_EQ(line.status, 0);
    EXPECT_EQ(line.out.rfind("Usage: vantrel [--help | --version]\n"
                             "       vantrel convert [OPTIONS]\n", 0), 0u) << line.out;
    for (const char* part : {"ASTORB.DAT", "VANTREL_DRIVE_A ... VANTREL_DRIVE_Z",
                             "set but empty variable means no such drive", "Quimbel.ini",
                             "vantrel convert --help"}) {
      SCOPED_TRACE(part);
      EXPECT_NE(line.out.find(part), std::string::npos);
    }
    // The host's drives, settings file and manual: "$HOME" and "man vantrel"
    // on Linux, the application data and MANUAL.txt on Windows.
    EXPECT_TRUE(line.out.ends_with(HostHelp())) << line.out;
    ExpectLinesFit(line.out);
  }
}

TEST(ParseCommandLine, ConvertHelpNamesEveryOptionAndExitStatus) {
  const CommandLine line = Parsed({"vantrel", "convert", "--help"});
  EXPECT_EQ(line.action, CommandLine::Action::kEnd);
  EXPECT_EQ(line.status, 0);
  EXPECT_EQ(line.err, "");
  EXPECT_EQ(line.out.rfind("Usage: vantrel convert [OPTIONS]\n\nConverts ASTORB.DAT into ELM", 0), 0u)
      << line.out;
  for (const char* part :
       {"  --database PATH", "  --output DIR",
        "  --mkdir ", "  --records A-B", "  --numbers LIST", "  --names LIST",
        "  --names-from FILE", "  --numbered-only", "  --brighter-than H", "  --keep-going",
        "  --rejects FILE", "  --prune", "  --dry-run", "  --progress WHEN", "  --quiet",
        "  --json", "  -h,--help", "Exit status:", "\n  0 ", "\n  2 ", "\n  64 ", "\n  65 ",
        "\n  66 ", "\n  70 ", "\n  73 ", "\n  74 ", "\n  128+n ", "Quimbel.ini"}) {
    SCOPED_TRACE(part);
    EXPECT_NE(line.out.find(part), std::string::npos) << line.out;
  }
  // Where the ELM numbers' decimal separator comes from: the locale on
  // Linux (LC_ALL=C for points), the regional settings on Windows.
  EXPECT_NE(line.out.find(std::string(HostConvertLocaleNote()) + "\nExit status:"),
            std::string::npos)
      << line.out;
  ExpectLinesFit(line.out);
}

TEST(ParseCommandLine, ConvertWithoutOptionsConvertsTheWholeDatabaseOfTheSettings) {
  const ConvertOptions options = Converted({});
  EXPECT_EQ(options, ConvertOptions{});
  EXPECT_TRUE(options.WholeDatabase());
}

TEST(ParseCommandLine, ConvertTakesEveryOption) {
  const ConvertOptions options = Converted(
      {"--database", "astorb.dat.gz", "--output=/srv/elm", "--mkdir", "--keep-going",
       "--rejects", "bad.txt", "--prune", "--dry-run", "--progress=never", "--quiet",
       "--json"});
  ConvertOptions expected;
  expected.database = "astorb.dat.gz";
  expected.output = "/srv/elm";
  expected.make_output = true;
  expected.keep_going = true;
  expected.rejects = "bad.txt";
  expected.prune = true;
  expected.dry_run = true;
  expected.progress = ProgressMode::kNever;
  expected.quiet = true;
  expected.json = true;
  EXPECT_EQ(options, expected);

  ConvertOptions selection = Converted(
      {"--database", "-", "--records", "10-20", "--numbers", "1-3,7", "--numbers", "4",
       "--names", " Ceres , 1999 AB", "--names", "Vesta", "--names-from", "list.txt",
       "--numbered-only", "--brighter-than", "15.5", "--progress", "always"});
  EXPECT_EQ(selection.database, "-");
  EXPECT_EQ(selection.records, (NumberRange{10, 20}));
  EXPECT_EQ(selection.numbers, (std::vector<NumberRange>{{1, 4}, {7, 7}}));
  EXPECT_EQ(selection.names, (std::vector<std::string>{"Ceres", "1999 AB", "Vesta"}));
  EXPECT_EQ(selection.names_from, "list.txt");
  EXPECT_TRUE(selection.numbered_only);
  EXPECT_EQ(selection.brighter_than, 15.5);
  EXPECT_EQ(selection.progress, ProgressMode::kAlways);
  EXPECT_FALSE(selection.WholeDatabase());
}

TEST(ParseCommandLine, EachSelectionOrFilterMakesTheRunPartial) {
  const std::vector<std::vector<std::string>> rows = {
      {"--records", "1-"},       {"--numbers", "1"},       {"--names", "Ceres"},
      {"--names-from", "f.txt"}, {"--numbered-only"},      {"--brighter-than", "99"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Trace(row));
    EXPECT_FALSE(Converted(row).WholeDatabase());
  }
}

// Each kind of usage error: status 64 and one line naming what is wrong.
TEST(ParseCommandLine, UsageErrorsAreOneLineWithStatus64) {
  struct Row {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Row> rows = {
      {{"vantrel", "astorb.dat"}, "astorb.dat"},
      {{"vantrel", "convrt"}, "convrt"},
      {{"vantrel", "--HELP"}, "--HELP"},
      {{"vantrel", "--version", "extra"}, "extra"},
      {{"vantrel", "convert", "--version"}, "--version"},
      {{"vantrel", "convert", "--data", "x"}, "--data"},
      {{"vantrel", "convert", "extra"}, "extra"},
      {{"vantrel", "convert", "--database"}, "--database"},
      {{"vantrel", "convert", "--database="}, "--database"},
      {{"vantrel", "convert", "--database", ""}, "--database: empty path"},
      {{"vantrel", "convert", "--database", "a", "--database", "b"}, "--database"},
      {{"vantrel", "convert", "--output", "-"}, "--output"},
      {{"vantrel", "convert", "--records", "9-2"}, "--records: '9-2'"},
      {{"vantrel", "convert", "--records", "0-5"}, "--records: '0-5'"},
      {{"vantrel", "convert", "--records", "a-b"}, "--records"},
      {{"vantrel", "convert", "--numbers", "1,,2"}, "--numbers: '1,,2'"},
      {{"vantrel", "convert", "--numbers", "0"}, "--numbers: '0'"},
      {{"vantrel", "convert", "--numbers", "1-1000,x"}, "--numbers"},
      {{"vantrel", "convert", "--numbers", "99999999999"}, "--numbers"},
      {{"vantrel", "convert", "--numbers", "1", "2"}, "2"},
      {{"vantrel", "convert", "--names", "Ceres,,Vesta"}, "empty name"},
      {{"vantrel", "convert", "--brighter-than", "bright"}, "--brighter-than: 'bright'"},
      {{"vantrel", "convert", "--brighter-than", "nan"}, "--brighter-than"},
      {{"vantrel", "convert", "--brighter-than", "15,5"}, "--brighter-than"},
      {{"vantrel", "convert", "--progress=sometimes"}, "--progress"},
      {{"vantrel", "convert", "--quiet=3"}, "quiet"},
      {{"vantrel", "convert", "--rejects", "-"}, "--rejects"},
      {{"vantrel", "convert", "--prune", "--records", "1-10"}, "--prune needs a whole-database"},
      {{"vantrel", "convert", "--numbered-only", "--prune"}, "--numbered-only"},
      {{"vantrel", "convert", "--prune", "--brighter-than", "9"}, "--brighter-than"},
      {{"vantrel", "convert", "--mkdir"}, "--mkdir needs --output"},
      {{"vantrel", "convert", "--quiet", "--progress", "always"}, "contradict"},
      {{"vantrel", "convert", "--database", "-", "--names-from", "-"}, "standard input"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Trace(row.args));
    const CommandLine line = Parsed(row.args);
    EXPECT_EQ(line.action, CommandLine::Action::kEnd);
    EXPECT_EQ(line.status, 64);
    EXPECT_EQ(line.out, "");
    EXPECT_EQ(line.err.rfind("vantrel: ", 0), 0u) << line.err;
    EXPECT_NE(line.err.find(row.says), std::string::npos) << line.err;
    ASSERT_FALSE(line.err.empty());
    EXPECT_EQ(line.err.find('\n'), line.err.size() - 1) << line.err;
  }
}

// An option the command does not know is named, and so is the one meant
// where one is close to it (a letter left out, doubled, changed or two
// swapped; any case): the whole line, as cron mails it.
TEST(ParseCommandLine, AnUnknownOptionIsNamedWithTheOneMeant) {
  const std::string convert_help = " (see vantrel convert --help)\n";
  const std::string help = " (see vantrel --help)\n";
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Row> rows = {
      {{"vantrel", "convert", "--databse", "/srv/astorb.dat.gz"},
       "vantrel: unknown option --databse; did you mean --database?" + convert_help},
      {{"vantrel", "convert", "--database", "a.gz", "--ouptut", "/srv/elm"},
       "vantrel: unknown option --ouptut; did you mean --output?" + convert_help},
      {{"vantrel", "convert", "--recrods=1-5"},
       "vantrel: unknown option --recrods; did you mean --records?" + convert_help},
      {{"vantrel", "convert", "--dryrun"},
       "vantrel: unknown option --dryrun; did you mean --dry-run?" + convert_help},
      {{"vantrel", "convert", "--Quiet"},
       "vantrel: unknown option --Quiet; did you mean --quiet?" + convert_help},
      {{"vantrel", "convert", "--jsno"},
       "vantrel: unknown option --jsno; did you mean --json?" + convert_help},
      {{"vantrel", "convert", "--names-form", "list.txt"},
       "vantrel: unknown option --names-form; did you mean --names-from?" + convert_help},
      {{"vantrel", "convert", "-database", "x"},
       "vantrel: unknown option -database; did you mean --database?" + convert_help},
      // The first of several; nothing close, nothing suggested.
      {{"vantrel", "convert", "--qiet", "--jsno"},
       "vantrel: unknown option --qiet; did you mean --quiet?" + convert_help},
      {{"vantrel", "convert", "--data", "x"}, "vantrel: unknown option --data" + convert_help},
      {{"vantrel", "convert", "-x"}, "vantrel: unknown option -x" + convert_help},
      {{"vantrel", "convert", "--verbose"}, "vantrel: unknown option --verbose" + convert_help},
      // The top level knows its own two.
      {{"vantrel", "--verison"}, "vantrel: unknown option --verison; did you mean --version?" + help},
      {{"vantrel", "--hlep"}, "vantrel: unknown option --hlep; did you mean --help?" + help},
      {{"vantrel", "--HELP"}, "vantrel: unknown option --HELP" + help},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Trace(row.args));
    const CommandLine line = Parsed(row.args);
    EXPECT_EQ(line.action, CommandLine::Action::kEnd);
    EXPECT_EQ(line.status, 64);
    EXPECT_EQ(line.out, "");
    EXPECT_EQ(line.err, row.err);
  }
}

}  // namespace
