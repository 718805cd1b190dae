// The command line: the interactive program without arguments, --help and
// --version, and `convert` with every option's value and the combinations
// that are refused.
#include "command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell/startup/host.h"
#include "support/parsed_command_line.h"

namespace {

// Brackets make an empty argument, or one with blanks at its ends, visible in a failure message:
// {"convert", "--jobs", " 2"} gives "[convert] [--jobs] [ 2] ". The tests that run through tables
// hand this to SCOPED_TRACE, so that a failed check names the row it belongs to.
std::string Trace(const std::vector<std::string>& args) {
  std::string trace;
  for (const std::string& arg : args) trace += "[" + arg + "] ";
  return trace;
}

// Checks a whole help text line by line. The check is an EXPECT, so one run reports all the lines
// that are too long, each with its own text from the trace.
void ExpectLinesFit(const std::string& text) {
  // A help text is read in an 80-column terminal.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    // 79 is one less than the terminal's width, which keeps the last column free. std::getline has
    // already taken the line break off, so size() counts just the line's bytes; in a text with
    // multi-byte characters that would be more than its columns.
    EXPECT_LE(line.size(), 79u);
  }
}

// Convert options from `convert` and the rest.
ConvertOptions Converted(std::vector<std::string> args) {
  // The parser expects the program's name first, as in argv, and the command after it. `args` is a
  // copy, so the rows of a calling test stay as they are.
  args.insert(args.begin(), {"vantrel", "convert"});
  const CommandLine line = Parsed(args);
  // These checks do not stop the function: after a refusal the caller still gets what line.convert
  // holds, and its own checks run as well. The arguments and the error text are added to the
  // message because the caller may have set no trace.
  EXPECT_EQ(line.action, CommandLine::Action::kConvert) << Trace(args) << line.err;
  EXPECT_EQ(line.err, "");
  return line.convert;
}

// Starting without arguments has two forms: a list with the program's name alone, and one with no
// entry at all, which a host can pass too.
TEST(ParseCommandLine, NoArgumentsStartTheInteractiveProgram) {
  EXPECT_EQ(Parsed({"vantrel"}).action, CommandLine::Action::kInteractive);
  // This goes to ParseCommandLine directly, with a count of 0 and a null array, so the parser must
  // look at the count before it reads argv[0].
  EXPECT_EQ(ParseCommandLine(0, nullptr).action, CommandLine::Action::kInteractive);
}

// The arithmetic this build computes in, named on the version line.
constexpr const char* kVersionLine = VANTREL_SOFT_EXTENDED
                                         ? "vantrel 3d (3.4.0), software extended arithmetic\n"
                                         : "vantrel 3d (3.4.0), x87 extended arithmetic\n";

TEST(ParseCommandLine, VersionIsOneLineWithTheReleaseBuildVersionAndArithmetic) {
  // The answer comes back in the returned CommandLine. kEnd stands both for an answered line, as
  // here, and for a refused one; status and the choice of out or err tell the two apart: 0 with
  // text in out, 64 with text in err.
  const CommandLine line = Parsed({"vantrel", "--version"});
  EXPECT_EQ(line.action, CommandLine::Action::kEnd);
  EXPECT_EQ(line.status, 0);
  // The whole output is compared, line break included, so a second line or a missing break fails.
  // VANTREL_SOFT_EXTENDED picks the expected text when the test is compiled, so the test has to be
  // built with the same setting as the parser.
  EXPECT_EQ(line.out, kVersionLine);
  EXPECT_EQ(line.err, "");
}

TEST(ParseCommandLine, HelpGivesUsageVariablesAndManualPage) {
  // Both spellings must give the full help, so the body runs once for each of them.
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const CommandLine line = Parsed({"vantrel", option});
    EXPECT_EQ(line.action, CommandLine::Action::kEnd);
    EXPECT_EQ(line.status, 0);
    // rfind with start position 0 can match at position 0 alone, so a result of 0 means that the
    // text begins with these two lines. Anything else in front of them gives npos.
    EXPECT_EQ(line.out.rfind("Usage: vantrel [--help | --version]\n"
                             "       vantrel convert [OPTIONS]\n", 0), 0u) << line.out;
    // The parts may stand in any order, since each is searched from the start. The two options
    // carry a line break and two blanks in front and a blank behind: they must open a line of the
    // option list, and a mention such as the "[--help | --version]" of the usage line does not
    // count.
    for (const char* part : {"ASTORB.DAT", "VANTREL_DRIVE_A ... VANTREL_DRIVE_Z",
                             "set but empty variable means no such drive", "Quimbel.ini",
                             "vantrel convert --help", "\n  -h, --help ", "\n  --version "}) {
      SCOPED_TRACE(part);
      EXPECT_NE(line.out.find(part), std::string::npos);
    }
    // The host's drives, settings file and manual: "$HOME" and "man vantrel"
    // on Linux, the application data and MANUAL.txt on Windows.
    EXPECT_TRUE(line.out.ends_with(HostHelp())) << line.out;
    ExpectLinesFit(line.out);
  }
}

// The same checks as for the top-level help, with the command's own list. A new option of
// `convert` needs a new entry here by hand: nothing in this test compares the list with the
// options the parser knows.
TEST(ParseCommandLine, ConvertHelpNamesEveryOptionAndExitStatus) {
  const CommandLine line = Parsed({"vantrel", "convert", "--help"});
  EXPECT_EQ(line.action, CommandLine::Action::kEnd);
  EXPECT_EQ(line.status, 0);
  EXPECT_EQ(line.err, "");
  // The expected start breaks off after "into ELM", so the rest of that sentence may change
  // without touching the test.
  EXPECT_EQ(line.out.rfind("Usage: vantrel convert [OPTIONS]\n\nConverts ASTORB.DAT into ELM", 0), 0u)
      << line.out;
  // The exit statuses are searched with the line break and blanks around them. Without these, "0"
  // would be found in "10" and "6" or "4" inside "64", and a status missing from the list would go
  // unnoticed.
  for (const char* part :
       {"  --database PATH", "  --output DIR",
        "  --mkdir ", "  --records A-B", "  --numbers LIST", "  --names LIST",
        "  --names-from FILE", "  --numbered-only", "  --brighter-than H", "  --keep-going",
        "  --rejects FILE", "  --prune", "  --dry-run", "  --progress WHEN", "  --quiet",
        "  --json", "  -h,--help", "Exit status:", "\n  0 ", "\n  2 ", "\n  64 ", "\n  65 ",
        "\n  66 ", "\n  70 ", "\n  73 ", "\n  74 ", "\n  128+n ", "Quimbel.ini"}) {
    // This trace names the part that was not found; the check itself adds the whole help text, so
    // that a changed wording can be seen next to it.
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
  // An empty list leaves just "vantrel convert", the shortest line that converts.
  const ConvertOptions options = Converted({});
  // Comparing with a default-constructed ConvertOptions covers all the fields its operator== looks
  // at, so a parser that fills in a value the user did not give is caught here.
  EXPECT_EQ(options, ConvertOptions{});
  EXPECT_TRUE(options.WholeDatabase());
}

// Two lines are needed because not all options go together: --prune is refused next to a selection
// such as --records, and --quiet next to --progress=always. The first line holds the options of a
// whole-database run, the second the selections.
TEST(ParseCommandLine, ConvertTakesEveryOption) {
  // The line mixes both ways to give a value, "--database x" and "--output=x", and both must end
  // in the same kind of field. --mkdir is accepted because --output is there, --prune because
  // nothing is selected, and --quiet because the progress word is "never".
  const ConvertOptions options = Converted(
      {"--database", "astorb.dat.gz", "--output=/srv/elm", "--mkdir", "--keep-going",
       "--rejects", "bad.txt", "--prune", "--dry-run", "--progress=never", "--quiet",
       "--json", "--max-records", "2000000"});
  // `expected` starts from the defaults and gets one assignment for each option given. The
  // comparison below then fails on two kinds of error: an option that does not set its field, and
  // one that sets some other field too.
  ConvertOptions expected;
  expected.max_records = 2000000;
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

  // --numbers and --names are given twice here and must add up. Options with a single value, such
  // as --records or --database, are refused when repeated; the table of refusals further down
  // holds those cases.
  ConvertOptions selection = Converted(
      {"--database", "-", "--records", "10-20", "--numbers", "1-3,7", "--numbers", "4",
       "--names", " Ceres , 1999 AB", "--names", "Vesta", "--names-from", "list.txt",
       "--numbered-only", "--brighter-than", "15.5", "--progress", "always"});
  // "-" stays in the field as it was given. It is a valid database but no valid output folder or
  // rejects file, as the refusals below show.
  EXPECT_EQ(selection.database, "-");
  EXPECT_EQ(selection.records, (NumberRange{10, 20}));
  // The two lists become one sorted list in which neighbours are joined: "1-3,7" gives {1,3} and
  // {7,7}, "4" gives {4,4}, and since 4 follows 3 directly the result is {1,4}, {7,7}. A single
  // number is a range with equal ends.
  EXPECT_EQ(selection.numbers, (std::vector<NumberRange>{{1, 4}, {7, 7}}));
  // Names are split at commas, and the blanks at their ends go: " Ceres , 1999 AB" gives "Ceres"
  // and "1999 AB", with the blank inside the second kept. The names of the second --names follow
  // in the order of the line, unsorted.
  EXPECT_EQ(selection.names, (std::vector<std::string>{"Ceres", "1999 AB", "Vesta"}));
  EXPECT_EQ(selection.names_from, "list.txt");
  EXPECT_TRUE(selection.numbered_only);
  // 15.5 has an exact binary form, so the plain comparison holds. A value such as 15.3 would
  // depend on both sides rounding alike.
  EXPECT_EQ(selection.brighter_than, 15.5);
  EXPECT_EQ(selection.progress, ProgressMode::kAlways);
  EXPECT_FALSE(selection.WholeDatabase());
}

TEST(ParseCommandLine, EachSelectionOrFilterMakesTheRunPartial) {
  // What counts is that the option was given, not how much it leaves out: "--records 1-" starts at
  // the first record and has no upper end, and still makes the run partial. That matters for
  // --prune, which is refused for a partial run.
  const std::vector<std::vector<std::string>> rows = {
      {"--records", "1-"},       {"--numbers", "1"},       {"--names", "Ceres"},
      {"--names-from", "f.txt"}, {"--numbered-only"},      {"--brighter-than", "99"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Trace(row));
    // Each row is parsed in a run of its own. Put together on one line, a single option that
    // counts as a selection would hide the others that do not.
    EXPECT_FALSE(Converted(row).WholeDatabase());
  }
}

// Each kind of usage error: status 64 and one line naming what is wrong.
TEST(ParseCommandLine, UsageErrorsAreOneLineWithStatus64) {
  // `says` is a fragment that must occur somewhere in the message. For most rows it is the
  // argument at fault, so the wording around it may change here; the exact sentences are fixed in
  // EveryRefusalWordForWord.
  struct Row {
    std::vector<std::string> args;
    std::string says;
  };
  // The flag row looks for "quiet" without dashes because that message names the flag so: "quiet
  // was given a disallowed flag override". Rows with a whole phrase, such as "--database: empty
  // path", tell apart refusals that a bare option name would not.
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
    // A refused line must leave standard output empty, so that a script reading the output does
    // not take an error for data.
    EXPECT_EQ(line.out, "");
    EXPECT_EQ(line.err.rfind("vantrel: ", 0), 0u) << line.err;
    EXPECT_NE(line.err.find(row.says), std::string::npos) << line.err;
    // This has to come before the next check and has to be an ASSERT. For an empty string size() -
    // 1 wraps round to the largest size_t, which is npos, the very value find returns when there
    // is no line break: the comparison would pass on no message at all.
    ASSERT_FALSE(line.err.empty());
    // The first line break must be the last character, which proves two things at once: the
    // message is a single line, and it is ended.
    EXPECT_EQ(line.err.find('\n'), line.err.size() - 1) << line.err;
  }
}

// An option the command does not know is named, and so is the one meant
// where one is close to it (a letter left out, doubled, changed or two
// swapped; any case): the whole line, as cron mails it.
TEST(ParseCommandLine, AnUnknownOptionIsNamedWithTheOneMeant) {
  // The endings are std::string objects, not plain literals, so that the rows can join them to a
  // literal with +. They hold the final line break, and they differ because an error points to the
  // help of the level where it was found.
  const std::string convert_help = " (see vantrel convert --help)\n";
  const std::string help = " (see vantrel --help)\n";
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  // An option written with "=" is cut there for the message: "--recrods=1-5" is reported as
  // --recrods. The rows also mark how close a word must be: --Quiet differs from --quiet in one
  // letter and gets a suggestion, --HELP differs from --help in four and gets none. A word with a
  // single dash, -database, is matched against the long names too.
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
    // The whole text is compared, so this also fails when a suggestion turns up where none is
    // expected, as for --data, or when a second unknown option of the line is reported as well.
    EXPECT_EQ(line.err, row.err);
  }
}

// A word where a command belongs that names none is named as a command,
// with the one meant where a slip explains it, before anything after it
// (those are the command's options, not unknown ones); an unknown option
// before it is named first. The same rule as the options'.
TEST(ParseCommandLine, AnUnknownCommandIsNamedWithTheOneMeant) {
  const std::string help = " (see vantrel --help)\n";
  struct Row {
    std::vector<std::string> args;  // after "vantrel"
    std::string err;
  };
  // For "updat --output x" the message is about the command, although the top level does not know
  // --output either. With "--verbose updat" the option stands first and is the one named. "foo
  // bar" is reported as foo alone. "updates" and "udpate" stand for a letter too many and two
  // letters swapped.
  const std::vector<Row> rows = {
      {{"updat", "--output", "x"}, "vantrel: unknown command updat; did you mean update?" + help},
      {{"convrt"}, "vantrel: unknown command convrt; did you mean convert?" + help},
      {{"cnovert", "--database", "a.gz"},
       "vantrel: unknown command cnovert; did you mean convert?" + help},
      {{"udpate", "--output", "/e", "--prune"},
       "vantrel: unknown command udpate; did you mean update?" + help},
      {{"Update"}, "vantrel: unknown command Update; did you mean update?" + help},
      {{"updates", "--output", "x"}, "vantrel: unknown command updates; did you mean update?" + help},
      // Nothing close: nothing suggested.
      {{"astorb.dat"}, "vantrel: unknown command astorb.dat" + help},
      {{"run"}, "vantrel: unknown command run" + help},
      {{"x"}, "vantrel: unknown command x" + help},
      {{"foo", "bar"}, "vantrel: unknown command foo" + help},
      {{"--verbose", "updat"}, "vantrel: unknown option --verbose" + help},
  };
  for (const Row& row : rows) {
    // The rows are const and leave out the program's name, so each is copied and the name put in
    // front before parsing. The trace is made after that and shows the line as it was really
    // parsed.
    std::vector<std::string> args = row.args;
    args.insert(args.begin(), "vantrel");
    SCOPED_TRACE(Trace(args));
    const CommandLine line = Parsed(args);
    EXPECT_EQ(line.action, CommandLine::Action::kEnd);
    EXPECT_EQ(line.status, 64);
    EXPECT_EQ(line.out, "");
    // Checked as a whole, this also shows that one refusal gives one message, even where the rest
    // of the line holds more that the parser would refuse.
    EXPECT_EQ(line.err, row.err);
  }
}

// Every refusal word for word, with the help it points to: one mistake per
// line, and lines with two, where the one named is the first of: the
// line's form (a value missing, a flag given one, a --progress word), an
// unknown argument, an option taken as a value, the values in --help
// order, the combinations.
TEST(ParseCommandLine, EveryRefusalWordForWord) {
  // `says` is the middle of the message alone. The loop adds "vantrel: " in front and the pointer
  // to the help behind, so a row stays readable and the frame is fixed in one place.
  struct Row {
    std::vector<std::string> args;  // after "vantrel"
    std::string says;
  };
  // Rows with two mistakes often come in pairs with the order swapped, and both must name the same
  // one: "--records 9-2 --jobs x" and "--jobs x --records 9-2" both name --records. So the parser
  // cannot stop at the first bad value it meets on the line; it has to check the values in an
  // order of its own. Among the combinations --prune comes first, then --mkdir without --output,
  // and after them --quiet with --progress=always and the two readers of standard input.
  const std::vector<Row> rows = {
      {{"astorb.dat"}, "unknown command astorb.dat"},
      {{"convrt"}, "unknown command convrt; did you mean convert?"},
      {{"--HELP"}, "unknown option --HELP"},
      {{"--version", "extra"}, "unknown command extra"},
      {{"--version", "--version"}, "--version goes alone"},
      {{"convert", "--version"}, "unknown option --version"},
      {{"--version", "convert"}, "--version goes alone"},
      {{"--verison"}, "unknown option --verison; did you mean --version?"},
      {{"--hlep"}, "unknown option --hlep; did you mean --help?"},
      {{"-x"}, "unknown option -x"},
      {{"convert", "--data", "x"}, "unknown option --data"},
      {{"convert", "extra"}, "The following argument was not expected: extra"},
      {{"convert", "--database"}, "--database: 1 required PATH missing"},
      {{"convert", "--database="}, "--database: 1 required PATH missing"},
      {{"convert", "--database", ""}, "--database: empty path"},
      {{"convert", "--database", "a", "--database", "b"},
       "--database: At Most 1 required but received 2"},
      {{"convert", "--output", "a", "--output", "b"},
       "--output: At Most 1 required but received 2"},
      {{"convert", "--records", "1", "--records", "2"},
       "--records: At Most 1 required but received 2"},
      {{"convert", "--jobs", "1", "--jobs", "2"}, "--jobs: At Most 1 required but received 2"},
      {{"convert", "--progress", "never", "--progress", "always"},
       "--progress: At Most 1 required but received 2"},
      {{"convert", "--brighter-than", "1", "--brighter-than", "2"},
       "--brighter-than: At Most 1 required but received 2"},
      {{"convert", "--names-from", "a", "--names-from", "b"},
       "--names-from: At Most 1 required but received 2"},
      {{"convert", "--rejects", "a", "--rejects", "b"},
       "--rejects: At Most 1 required but received 2"},
      {{"convert", "--output", "-"}, "--output: give a folder ('-' is no folder)"},
      {{"convert", "--output", ""}, "--output: empty path"},
      {{"convert", "--output"}, "--output: 1 required DIR missing"},
      {{"convert", "--records", "9-2"},
       "--records: '9-2' is not a range of record numbers A-B, A- or A, counted from 1"},
      {{"convert", "--records", "0-5"},
       "--records: '0-5' is not a range of record numbers A-B, A- or A, counted from 1"},
      {{"convert", "--records", "a-b"},
       "--records: 'a-b' is not a range of record numbers A-B, A- or A, counted from 1"},
      {{"convert", "--records", ""},
       "--records: '' is not a range of record numbers A-B, A- or A, counted from 1"},
      {{"convert", "--records", "-"},
       "--records: '-' is not a range of record numbers A-B, A- or A, counted from 1"},
      {{"convert", "--numbers", "1,,2"},
       "--numbers: '1,,2' is not a list of asteroid numbers and ranges such as 1-1000,4179"},
      {{"convert", "--numbers", "0"},
       "--numbers: '0' is not a list of asteroid numbers and ranges such as 1-1000,4179"},
      {{"convert", "--numbers", "1-1000,x"},
       "--numbers: '1-1000,x' is not a list of asteroid numbers and ranges such as 1-1000,4179"},
      {{"convert", "--numbers", "99999999999"},
       "--numbers: '99999999999' is not a list of asteroid numbers and ranges such as 1-1000,4179"},
      {{"convert", "--numbers", "1", "2"}, "The following argument was not expected: 2"},
      {{"convert", "--numbers", ""},
       "--numbers: '' is not a list of asteroid numbers and ranges such as 1-1000,4179"},
      {{"convert", "--numbers"}, "--numbers: 1 required LIST missing"},
      {{"convert", "--names", "Ceres,,Vesta"}, "--names: 'Ceres,,Vesta' holds an empty name"},
      {{"convert", "--names", ""}, "--names: '' holds an empty name"},
      {{"convert", "--names", " "}, "--names: ' ' holds an empty name"},
      {{"convert", "--names", ","}, "--names: ',' holds an empty name"},
      {{"convert", "--names"}, "--names: 1 required LIST missing"},
      {{"convert", "--names-from", ""}, "--names-from: empty path"},
      {{"convert", "--brighter-than", "bright"},
       "--brighter-than: 'bright' is not an absolute magnitude such as 15.5"},
      {{"convert", "--brighter-than", "nan"},
       "--brighter-than: 'nan' is not an absolute magnitude such as 15.5"},
      {{"convert", "--brighter-than", "inf"},
       "--brighter-than: 'inf' is not an absolute magnitude such as 15.5"},
      {{"convert", "--brighter-than", "15,5"},
       "--brighter-than: '15,5' is not an absolute magnitude such as 15.5"},
      {{"convert", "--brighter-than", ""},
       "--brighter-than: '' is not an absolute magnitude such as 15.5"},
      {{"convert", "--brighter-than", "-1e400"},
       "--brighter-than: '-1e400' is not an absolute magnitude such as 15.5"},
      {{"convert", "--brighter-than", "1e400"},
       "--brighter-than: '1e400' is not an absolute magnitude such as 15.5"},
      {{"convert", "--progress=sometimes"}, "--progress: 'sometimes' is not auto, always or never"},
      {{"convert", "--progress", ""}, "--progress: '' is not auto, always or never"},
      {{"convert", "--progress"}, "--progress: 1 required WHEN missing"},
      {{"convert", "--progress", "Always"}, "--progress: 'Always' is not auto, always or never"},
      {{"convert", "--quiet=3"}, "quiet was given a disallowed flag override"},
      {{"convert", "--quiet=false"}, "quiet was given a disallowed flag override"},
      {{"convert", "--mkdir=1"}, "mkdir was given a disallowed flag override"},
      {{"convert", "--json=0"}, "json was given a disallowed flag override"},
      {{"convert", "--prune=1"}, "prune was given a disallowed flag override"},
      {{"convert", "--changed-only=1"}, "changed-only was given a disallowed flag override"},
      {{"convert", "--dry-run=yes"}, "dry-run was given a disallowed flag override"},
      {{"convert", "--numbered-only=1"}, "numbered-only was given a disallowed flag override"},
      {{"convert", "--keep-going=1"}, "keep-going was given a disallowed flag override"},
      {{"convert", "--rejects", "-"},
       "--rejects: give a file (standard output holds only the --json summary)"},
      {{"convert", "--rejects", ""}, "--rejects: empty path"},
      {{"convert", "--rejects"}, "--rejects: 1 required FILE missing"},
      {{"convert", "--jobs", "0"}, "--jobs: '0' is not a number of workers from 1 to 64"},
      {{"convert", "--jobs", "65"}, "--jobs: '65' is not a number of workers from 1 to 64"},
      {{"convert", "--jobs", "x"}, "--jobs: 'x' is not a number of workers from 1 to 64"},
      {{"convert", "--jobs", ""}, "--jobs: '' is not a number of workers from 1 to 64"},
      {{"convert", "--jobs", "-1"}, "--jobs: '-1' is not a number of workers from 1 to 64"},
      {{"convert", "--jobs", "1.5"}, "--jobs: '1.5' is not a number of workers from 1 to 64"},
      {{"convert", "--jobs", " 2"}, "--jobs: ' 2' is not a number of workers from 1 to 64"},
      {{"convert", "--jobs", "99999999999"},
       "--jobs: '99999999999' is not a number of workers from 1 to 64"},
      {{"convert", "--jobs"}, "--jobs: 1 required N missing"},
      {{"convert", "--max-records", "0"},
       "--max-records: '0' is not a number of records from 1 to 2147483647"},
      {{"convert", "--max-records", "2147483648"},
       "--max-records: '2147483648' is not a number of records from 1 to 2147483647"},
      {{"convert", "--max-records", "1e6"},
       "--max-records: '1e6' is not a number of records from 1 to 2147483647"},
      {{"convert", "--prune", "--records", "1-10"},
       "--prune needs a whole-database run; it cannot go with --records"},
      {{"convert", "--numbered-only", "--prune"},
       "--prune needs a whole-database run; it cannot go with --numbered-only"},
      {{"convert", "--prune", "--brighter-than", "9"},
       "--prune needs a whole-database run; it cannot go with --brighter-than"},
      {{"convert", "--prune", "--numbers", "1"},
       "--prune needs a whole-database run; it cannot go with --numbers"},
      {{"convert", "--prune", "--names", "a"},
       "--prune needs a whole-database run; it cannot go with --names"},
      {{"convert", "--prune", "--names-from", "a"},
       "--prune needs a whole-database run; it cannot go with --names-from"},
      {{"convert", "--prune", "--names", "a", "--records", "1"},
       "--prune needs a whole-database run; it cannot go with --records"},
      {{"convert", "--brighter-than", "9", "--numbers", "1", "--prune"},
       "--prune needs a whole-database run; it cannot go with --numbers"},
      {{"convert", "--mkdir"}, "--mkdir needs --output"},
      {{"convert", "--mkdir", "--database", "x"}, "--mkdir needs --output"},
      {{"convert", "--quiet", "--progress", "always"},
       "--quiet and --progress=always contradict each other"},
      {{"convert", "--progress", "always", "--quiet"},
       "--quiet and --progress=always contradict each other"},
      {{"convert", "--database", "-", "--names-from", "-"},
       "--database - and --names-from - cannot both read standard input"},
      {{"convert", "--rejects", "--prune"},
       "--rejects: '--prune' is an option, not a value; give the FILE after --rejects"},
      {{"convert", "--database", "--quiet"},
       "--database: '--quiet' is an option, not a value; give the PATH after --database"},
      {{"convert", "--output", "--mkdir"},
       "--output: '--mkdir' is an option, not a value; give the DIR after --output"},
      {{"convert", "--records", "--json"},
       "--records: '--json' is an option, not a value; give the A-B after --records"},
      {{"convert", "--jobs", "--quiet"},
       "--jobs: '--quiet' is an option, not a value; give the N after --jobs"},
      {{"convert", "--names", "--json"},
       "--names: '--json' is an option, not a value; give the LIST after --names"},
      {{"convert", "--numbers", "--prune=x"},
       "--numbers: '--prune=x' is an option, not a value; give the LIST after --numbers"},
      {{"convert", "--database", "-h"},
       "--database: '-h' is an option, not a value; give the PATH after --database"},
      {{"convert", "--database", "--help"},
       "--database: '--help' is an option, not a value; give the PATH after --database"},
      {{"convert", "--output", "--jobs=3"},
       "--output: '--jobs=3' is an option, not a value; give the DIR after --output"},
      {{"convert", "--", "x"}, "The following argument was not expected: x"},
      {{"convert", "--progress", "x", "--help"}, "--progress: 'x' is not auto, always or never"},
      {{"convert", "--help", "--progress", "x"}, "--progress: 'x' is not auto, always or never"},
      {{"convert", "--help", "--quiet=3"}, "quiet was given a disallowed flag override"},
      {{"convert", "--quiet=3", "--help"}, "quiet was given a disallowed flag override"},
      {{"convert", "--help", "--records"}, "--records: 1 required A-B missing"},
      {{"convert", "--records", "9-2", "--jobs", "x"},
       "--records: '9-2' is not a range of record numbers A-B, A- or A, counted from 1"},
      {{"convert", "--jobs", "x", "--records", "9-2"},
       "--records: '9-2' is not a range of record numbers A-B, A- or A, counted from 1"},
      {{"convert", "--jobs", "x", "--progress", "y"},
       "--progress: 'y' is not auto, always or never"},
      {{"convert", "--progress", "y", "--jobs", "x"},
       "--progress: 'y' is not auto, always or never"},
      {{"convert", "--records", "9-2", "--rejects", "--prune"},
       "--rejects: '--prune' is an option, not a value; give the FILE after --rejects"},
      {{"convert", "--rejects", "--prune", "--records", "9-2"},
       "--rejects: '--prune' is an option, not a value; give the FILE after --rejects"},
      {{"convert", "--mkdir", "--jobs", "x"},
       "--jobs: 'x' is not a number of workers from 1 to 64"},
      {{"convert", "--jobs", "x", "--mkdir"},
       "--jobs: 'x' is not a number of workers from 1 to 64"},
      {{"convert", "--prune", "--records", "9-2"},
       "--records: '9-2' is not a range of record numbers A-B, A- or A, counted from 1"},
      {{"convert", "--mkdir", "--prune", "--records", "1"},
       "--prune needs a whole-database run; it cannot go with --records"},
      {{"convert", "--quiet", "--progress", "always", "--mkdir"}, "--mkdir needs --output"},
      {{"convert", "--database", "-", "--names-from", "-", "--mkdir"}, "--mkdir needs --output"},
      {{"convert", "--frob", "--jobs", "x"}, "unknown option --frob"},
      {{"convert", "--jobs", "x", "--frob"}, "unknown option --frob"},
      {{"convert", "--records", "9-2", "extra"}, "The following argument was not expected: extra"},
      {{"convert", "extra", "--records", "9-2"}, "The following argument was not expected: extra"},
      {{"convert", "--database", "", "--output", "-"}, "--database: empty path"},
      {{"convert", "--output", "-", "--database", ""}, "--database: empty path"},
      {{"convert", "--numbers", "0", "--records", "0"},
       "--records: '0' is not a range of record numbers A-B, A- or A, counted from 1"},
      {{"convert", "--names", ",", "--numbers", "0"},
       "--numbers: '0' is not a list of asteroid numbers and ranges such as 1-1000,4179"},
      {{"convert", "--brighter-than", "x", "--names", ","}, "--names: ',' holds an empty name"},
      {{"convert", "--rejects", "-", "--brighter-than", "x"},
       "--brighter-than: 'x' is not an absolute magnitude such as 15.5"},
      {{"convert", "--jobs", "0", "--rejects", "-"},
       "--rejects: give a file (standard output holds only the --json summary)"},
      {{"convert", "--databse", "/srv/a.gz"}, "unknown option --databse; did you mean --database?"},
      {{"convert", "--database", "a.gz", "--ouptut", "/srv/elm"},
       "unknown option --ouptut; did you mean --output?"},
      {{"convert", "--recrods=1-5"}, "unknown option --recrods; did you mean --records?"},
      {{"convert", "--dryrun"}, "unknown option --dryrun; did you mean --dry-run?"},
      {{"convert", "--Quiet"}, "unknown option --Quiet; did you mean --quiet?"},
      {{"convert", "--jsno"}, "unknown option --jsno; did you mean --json?"},
      {{"convert", "--names-form", "list.txt"},
       "unknown option --names-form; did you mean --names-from?"},
      {{"convert", "-database", "x"}, "unknown option -database; did you mean --database?"},
      {{"convert", "--qiet", "--jsno"}, "unknown option --qiet; did you mean --quiet?"},
      {{"convert", "-x"}, "unknown option -x"},
      {{"convert", "--verbose"}, "unknown option --verbose"},
      {{"convert", "--jbos", "3"}, "unknown option --jbos; did you mean --jobs?"},
      {{"convert", "--change-only"}, "unknown option --change-only; did you mean --changed-only?"},
      {{"convert", "-"}, "The following argument was not expected: -"},
      {{"convert", "--mkdir", "--mkdir"}, "--mkdir needs --output"},
      {{"convert", "--progress=always", "--quiet=1"}, "quiet was given a disallowed flag override"},
  };
  // The stages can be followed on "convert --records 9-2 --rejects --prune". The bad range is a
  // matter of values, while --prune standing where a file belongs is noticed before the values, so
  // the message is about --rejects. A change to the order of the parser's checks shows up here
  // first, in the rows with two mistakes.
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    // Without the name in front, the row's first argument would be taken for the program's name
    // and skipped.
    args.insert(args.begin(), "vantrel");
    SCOPED_TRACE(Trace(args));
    const CommandLine line = Parsed(args);
    EXPECT_EQ(line.action, CommandLine::Action::kEnd);
    // Status 64 holds for each kind of refusal, from an unknown word to a combination that
    // contradicts itself. The help lists it among the exit statuses, so scripts can rely on it.
    EXPECT_EQ(line.status, 64);
    EXPECT_EQ(line.out, "");
    // The first argument decides which help is named, so "--version convert" points to "vantrel
    // --help" although the command occurs in it. A row must hold at least one argument: args[0] of
    // an empty one would be undefined behaviour.
    const std::string help = row.args[0] == "convert" ? "vantrel convert" : "vantrel";
    // For the row {"-x"} this gives "vantrel: unknown option -x (see vantrel --help)" and a line
    // break.
    EXPECT_EQ(line.err, "vantrel: " + row.says + " (see " + help + " --help)\n");
  }
}

// --help and --version answer before any value is looked at, and before
// an argument that is not known: the help wins whatever the line holds.
TEST(ParseCommandLine, HelpAndVersionAnswerWhateverTheValues) {
  struct Row {
    std::vector<std::string> args;
    std::string answer;  // the help of "top", "convert", "update", or "version"
  };
  // The place of --help picks the text: after `convert` it is the command's help, before it, as in
  // "--help convert", the top-level one. Behind a misspelt command it is the top-level help again.
  // Next to --version the help wins in either order. A new row must be free of mistakes in the
  // line's form, since those are refused even with --help: "convert --help --records" and "convert
  // --help --quiet=3" stand among the refusals above.
  const std::vector<Row> rows = {
      {{"--version", "--help"}, "top"},
      {{"--help", "--version"}, "top"},
      {{"-h"}, "top"},
      {{"--help", "convert"}, "top"},
      {{"--help", "foo"}, "top"},
      {{"convrt", "--help"}, "top"},
      {{"updat", "--output", "x", "-h"}, "top"},
      {{"--frob", "--help"}, "top"},
      {{"--version=1"}, "version"},
      {{"--help=1"}, "top"},
      {{"convert", "--jobs", "x", "--help"}, "convert"},
      {{"convert", "--help", "--jobs", "x"}, "convert"},
      {{"convert", "--records", "9-2", "--help"}, "convert"},
      {{"convert", "--help", "--frob"}, "convert"},
      {{"convert", "--frob", "--help"}, "convert"},
      {{"convert", "--mkdir", "--help"}, "convert"},
      {{"convert", "--quiet", "--progress", "always", "--help"}, "convert"},
      {{"convert", "-h", "--version"}, "convert"},
      {{"update", "--output", "/e", "--retries", "x", "--help"}, "update"},
      {{"update", "--help", "--retries", "x"}, "update"},
      {{"update", "--output", "/e", "--url", "ftp://x", "--help"}, "update"},
      {{"update", "--help", "--database", "a"}, "update"},
      {{"update", "--database", "a", "--help"}, "update"},
      {{"convert", "--help", "--help"}, "convert"},
      {{"convert", "-h", "-h"}, "convert"},
      {{"update", "-h"}, "update"},
  };
  // The expected texts come from the parser itself, so this test shows that the right help is
  // chosen, not what it says. For the top level and for `convert` the wording is checked in the
  // two help tests above.
  const std::string top = Parsed({"vantrel", "--help"}).out;
  const std::string convert = Parsed({"vantrel", "convert", "--help"}).out;
  const std::string update = Parsed({"vantrel", "update", "--help"}).out;
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    args.insert(args.begin(), "vantrel");
    SCOPED_TRACE(Trace(args));
    const CommandLine line = Parsed(args);
    EXPECT_EQ(line.action, CommandLine::Action::kEnd);
    // Status 0 also holds for rows with a mistake in them, such as "--frob --help": once the help
    // is given, the line counts as answered, and the empty err below shows that the mistake is not
    // mentioned.
    EXPECT_EQ(line.status, 0);
    EXPECT_EQ(line.err, "");
    // Any answer other than "top", "convert" and "update" ends at the version line. A misspelt
    // word in the table is therefore compared with that line, and the row fails instead of being
    // skipped.
    EXPECT_EQ(line.out, row.answer == "top"       ? top
                        : row.answer == "convert" ? convert
                        : row.answer == "update"  ? update
                                                  : kVersionLine);
  }
}

}  // namespace
