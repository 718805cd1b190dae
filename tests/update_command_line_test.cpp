// The `update` subcommand's command line: its own options with their
// defaults and values, convert's options that it shares, and what it
// refuses, each refusal one line with status 64.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "support/parsed_command_line.h"

namespace {

// `vantrel update` with `args`.
CommandLine Update(std::vector<std::string> args) {
  // The program's name and the subcommand go in front, as in argv, so the tests list only what
  // follows them. The vector is taken by value: the insertion changes a copy, and a row's own
  // arguments stay as written for its trace.
  args.insert(args.begin(), {"vantrel", "update"});
  return Parsed(args);
}

// Each option row of `help` with its description, which starts in column
// 23 and goes on in the lines under it, joined here by blanks:
// "  --max-size SIZE     stop a ... with\n                      M or G
// (default 2G)" -> "--max-size": "stop a ... with M or G (default 2G)".
std::map<std::string, std::string> OptionRows(const std::string& help) {
  // Counted from 0, so this is the column 23 named above.
  constexpr std::size_t kColumn = 22;
  std::map<std::string, std::string> rows;
  std::istringstream lines(help);
  // The description that further lines are added to, null while no option is open. It points into
  // the map, which is sound because a std::map leaves its elements where they are when others are
  // added.
  std::string* description = nullptr;
  for (std::string line; std::getline(lines, line);) {
    // The length is checked first because substr throws when its start lies past the end. A line
    // that holds only a long option name starts with an empty description, and the lines under it
    // supply the text.
    const std::string text = line.size() > kColumn ? line.substr(kColumn) : "";
    if (line.starts_with("  -")) {
      // The name runs from offset 2 to the next blank: in "  --max-size SIZE" that blank is at 12,
      // so 10 characters are taken. Without a blank the count becomes huge and substr stops at the
      // end of the line.
      std::string name = line.substr(2, line.find(' ', 2) - 2);
      // The short form is dropped, so "-h,--help" is kept under "--help".
      if (name.starts_with("-h,")) name.erase(0, 3);
      description = &rows[name];
      *description = text;
    } else if (description != nullptr && line.starts_with(std::string(kColumn, ' '))) {
      *description += " " + text;
    } else {
      // A heading or an empty line closes the option, so indented text after it is not added to
      // the wrong description.
      description = nullptr;
    }
  }
  return rows;
}

// The defaults are the ones --help states: each "(default X)" given on the
// line changes nothing. --jobs's default is a rule ("8, or the CPUs where
// fewer"), applied when the run starts: unset, it is kDefaultJobs capped there.
TEST(UpdateCommandLine, DefaultsAreTheOnesTheHelpStates) {
  // --output is the one option update cannot do without, so this is the shortest line that is
  // accepted and its other fields hold their defaults.
  const CommandLine plain = Update({"--output", "/elm"});
  ASSERT_EQ(plain.action, CommandLine::Action::kUpdate) << plain.err;
  const std::map<std::string, std::string> rows = OptionRows(Update({"--help"}).out);
  // Collects the options whose help states a default. Without this list the loop would pass
  // without checking anything if the help changed its wording and no "(default " were found.
  std::vector<std::string> stated;
  for (const auto& [option, description] : rows) {
    const std::size_t at = description.find("(default ");
    if (at == std::string::npos) continue;
    // "(default " is 9 characters long, so this is the first character of the value. The value
    // ends at a comma or the closing bracket: "(default 2G)" gives "2G", and "(default 8, or the
    // CPUs where fewer)" gives "8".
    const std::size_t from = at + 9;
    const std::string value =
        description.substr(from, description.find_first_of(",)", from) - from);
    SCOPED_TRACE(option + " " + value);
    stated.push_back(option);
    const CommandLine given = Update({"--output", "/elm", option, value});
    ASSERT_EQ(given.action, CommandLine::Action::kUpdate) << given.err;
    // The one option for which giving the default does change the result: 0 marks it as unset,
    // while the stated number is stored as it is. Comparing all the options as below would fail,
    // so the loop goes on from here.
    if (option == "--jobs") {
      EXPECT_EQ(plain.update.convert.jobs, 0);
      EXPECT_EQ(given.update.convert.jobs, kDefaultJobs);
      continue;
    }
    // All the options are compared, not just the one given, so an option that also changed a
    // neighbouring field would show up.
    EXPECT_EQ(given.update, plain.update);
  }
  // A new option with a default in its help text has to be added here, and one that loses its
  // "(default X)" has to go. The order does not matter.
  EXPECT_THAT(stated, testing::UnorderedElementsAre("--connect-timeout", "--jobs",
                                                    "--max-records", "--max-size", "--max-time",
                                                    "--retries", "--retry-wait",
                                                    "--stall-timeout"));
  // The help names the address in words only ("the observatory's").
  EXPECT_EQ(plain.update.url, "https://ftp.lowell.edu/pub/elgb/astorb.dat.gz");
  // These are tested for being set at all: a path that was not given is absent, not an empty text.
  EXPECT_FALSE(plain.update.cache || plain.update.ca_file || plain.update.force);
  EXPECT_EQ(plain.update.convert.output, "/elm");
  EXPECT_FALSE(plain.update.convert.database);
}

TEST(UpdateCommandLine, TakesEveryOption) {
  // --prune could not join this line, as it is refused next to --numbered-only or --brighter-than.
  const CommandLine line = Update(
      {"--output", "/elm", "--mkdir", "--url", "http://127.0.0.1:8080/a.gz", "--cache", "/c",
       "--ca-file", "/ca.pem", "--force", "--max-size", "500M", "--connect-timeout", "2.5",
       "--stall-timeout", "7", "--retries", "0", "--retry-wait", "0", "--max-time", "90.5",
       "--numbered-only",
       "--brighter-than", "15.5", "--keep-going", "--rejects", "/r.txt", "--quiet",
       "--json"});
  ASSERT_EQ(line.action, CommandLine::Action::kUpdate) << line.err;
  const UpdateOptions& o = line.update;
  EXPECT_EQ(o.url, "http://127.0.0.1:8080/a.gz");
  EXPECT_EQ(o.cache, "/c");
  EXPECT_EQ(o.ca_file, "/ca.pem");
  EXPECT_TRUE(o.force);
  // M counts in units of 2^20, so 500M is 524288000 bytes and not 500000000.
  EXPECT_EQ(o.max_bytes, 500 * (std::int64_t{1} << 20));
  EXPECT_EQ(o.connect_timeout_seconds, 2.5);
  EXPECT_EQ(o.stall_seconds, 7);
  // 0 is a valid value for the retries and for the wait between them, unlike for the two timeouts
  // above, which refuse it.
  EXPECT_EQ(o.retry.retries, 0);
  EXPECT_EQ(o.retry.first_wait_seconds, 0);
  EXPECT_EQ(o.max_seconds, 90.5);
  // Options shared with convert land in the nested convert options, not beside the download's own.
  // --mkdir is stored as make_output.
  EXPECT_TRUE(o.convert.make_output && o.convert.numbered_only && o.convert.keep_going &&
              o.convert.quiet && o.convert.json);
  EXPECT_EQ(o.convert.brighter_than, 15.5);
  EXPECT_EQ(o.convert.rejects, "/r.txt");
}

TEST(UpdateCommandLine, MaxSizeForms) {
  struct Row {
    const char* text;
    std::int64_t bytes;
  };
  // A number without a letter counts bytes. 2G is 2147483648, one more than a 32-bit int can hold,
  // so its row is widened before the shift; 3M is 3145728 and fits.
  const Row rows[] = {{"1", 1}, {"100", 100}, {"3M", 3 << 20}, {"2G", std::int64_t{2} << 30}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const CommandLine line = Update({"--output", "/elm", "--max-size", row.text});
    ASSERT_EQ(line.action, CommandLine::Action::kUpdate) << line.err;
    EXPECT_EQ(line.update.max_bytes, row.bytes);
  }
}

TEST(UpdateCommandLine, UsageErrorsAreOneLineWithStatus64) {
  struct Row {
    std::vector<std::string> args;
    // The whole of standard error: program name, message, the hint at the help and one newline.
    std::string err;
  };
  const std::vector<Row> rows = {
      {{}, "vantrel: update needs --output, the ELM folder (see vantrel update --help)\n"},
      {{"--output", "/e", "--database", "a.gz"},
       "vantrel: --database is convert's: update converts the whole kept copy (see vantrel update --help)\n"},
      {{"--output", "/e", "--records", "1-5"},
       "vantrel: --records is convert's: update converts the whole kept copy (see vantrel update --help)\n"},
      {{"--output", "/e", "--dry-run"},
       "vantrel: --dry-run is convert's: update converts the whole kept copy (see vantrel update --help)\n"},
      {{"--output", "/e", "--url", "ftp://a.org/a.gz"},
       "vantrel: --url: 'ftp://a.org/a.gz' is not an http:// or https:// address (see vantrel update --help)\n"},
      {{"--output", "/e", "--url", "file:///etc/passwd"},
       "vantrel: --url: 'file:///etc/passwd' is not an http:// or https:// address (see vantrel update --help)\n"},
      {{"--output", "/e", "--url", "http://"},
       "vantrel: --url: 'http://' names no host (see vantrel update --help)\n"},
      {{"--output", "/e", "--url", "https://"},
       "vantrel: --url: 'https://' names no host (see vantrel update --help)\n"},
      {{"--output", "/e", "--url", "http:///astorb.dat.gz"},
       "vantrel: --url: 'http:///astorb.dat.gz' names no host (see vantrel update --help)\n"},
      {{"--output", "/e", "--url", "http://:8080/a.gz"},
       "vantrel: --url: 'http://:8080/a.gz' names no host (see vantrel update --help)\n"},
      {{"--output", "/e", "--url", "http://me:secret@/a.gz"},
       "vantrel: --url: 'http://me:***@/a.gz' names no host (see vantrel update --help)\n"},
      {{"--output", "/e", "--url", "http://a.org:0/a.gz"},
       "vantrel: --url: 'http://a.org:0/a.gz' has a port that is not a number from 1 to 65535 (see vantrel update --help)\n"},
      {{"--output", "/e", "--url", "http://a.org:65536/a.gz"},
       "vantrel: --url: 'http://a.org:65536/a.gz' has a port that is not a number from 1 to 65535 (see vantrel update --help)\n"},
      {{"--output", "/e", "--url", "http://a.org:http/a.gz"},
       "vantrel: --url: 'http://a.org:http/a.gz' has a port that is not a number from 1 to 65535 (see vantrel update --help)\n"},
      {{"--output", "/e", "--url", "http://a.org/a b.gz"},
       "vantrel: --url: 'http://a.org/a b.gz' holds a control byte or a blank (see vantrel update --help)\n"},
      {{"--output", "/e", "--max-time", "0"},
       "vantrel: --max-time: '0' is not a number of seconds from 1 to 86400 (see vantrel update --help)\n"},
      {{"--output", "/e", "--max-time", "86401"},
       "vantrel: --max-time: '86401' is not a number of seconds from 1 to 86400 (see vantrel update --help)\n"},
      {{"--output", "/e", "--max-size", "0"},
       "vantrel: --max-size: '0' is not a size such as 2G or 500M (see vantrel update --help)\n"},
      {{"--output", "/e", "--max-size", "2T"},
       "vantrel: --max-size: '2T' is not a size such as 2G or 500M (see vantrel update --help)\n"},
      {{"--output", "/e", "--retries", "11"},
       "vantrel: --retries: '11' is not 0 to 10 (see vantrel update --help)\n"},
      {{"--output", "/e", "--stall-timeout", "0"},
       "vantrel: --stall-timeout: '0' is not a number of seconds above 0 (see vantrel update --help)\n"},
      {{"--output", "/e", "--connect-timeout", "x"},
       "vantrel: --connect-timeout: 'x' is not a number of seconds above 0 (see vantrel update --help)\n"},
      {{"--output", "/e", "--retry-wait", "-1"},
       "vantrel: --retry-wait: '-1' is not a number of seconds (see vantrel update --help)\n"},
      {{"--output", "/e", "--cache", ""}, "vantrel: --cache: empty path (see vantrel update --help)\n"},
      {{"--output", "/e", "--force=1"},
       "vantrel: force was given a disallowed flag override (see vantrel update --help)\n"},
      {{"--output", "/e", "--prune", "--numbered-only"},
       "vantrel: --prune needs a whole-database run; it cannot go with --numbered-only (see vantrel update --help)\n"},
  };
  for (const Row& row : rows) {
    std::string trace;
    // The brackets keep an empty argument visible as [] and show where an argument with a blank in
    // it ends.
    for (const std::string& arg : row.args) trace += "[" + arg + "] ";
    SCOPED_TRACE(trace);
    const CommandLine line = Update(row.args);
    EXPECT_EQ(line.action, CommandLine::Action::kEnd);
    // The action alone does not tell a refusal from a request for help: both end with kEnd, but
    // help has status 0.
    EXPECT_EQ(line.status, 64);
    EXPECT_EQ(line.err, row.err);
  }
}

TEST(UpdateCommandLine, HelpShowsNoneOfConvertsOwnOptions) {
  // Help is given although --output is missing, so the check for required options must not come
  // before it.
  const CommandLine line = Update({"--help"});
  ASSERT_EQ(line.action, CommandLine::Action::kEnd);
  EXPECT_EQ(line.status, 0);
  EXPECT_TRUE(line.out.starts_with("Usage: vantrel update [OPTIONS]\n")) << line.out;
  // Searching for bare names works because none of them is part of an option that update does
  // show: "--numbers" does not occur in "--numbered-only".
  for (const char* hidden : {"--database", "--records", "--numbers", "--names-from", "--dry-run"}) {
    EXPECT_EQ(line.out.find(hidden), std::string::npos) << hidden;
  }
  // The options that take a value are searched for with the value's name, so the help must show
  // both. The blanks around 69 and 75 keep those digits from being found inside a longer number.
  for (const char* shown : {"--url URL", "--cache DIR", "--force", "--ca-file FILE", "--output DIR",
                            "--prune", "  69 ", "  75 "}) {
    EXPECT_NE(line.out.find(shown), std::string::npos) << shown;
  }
}

// Every refusal word for word: one mistake per line, and lines with two,
// where the one named is the first of: the line's form, an unknown
// argument, an option of convert's alone, an option taken as a value,
// the conversion's values, its combinations and the --output it needs,
// then the download's values.
TEST(UpdateCommandLine, EveryRefusalWordForWord) {
  struct Row {
    std::vector<std::string> args;
    // Only the middle of the line; the loop below puts the program's name before it and the hint
    // at the help after it.
    std::string says;
  };
  // The order of the checks decides, not the order on the line: --max-size 0 and --retries 11 name
  // --max-size whichever comes first. An empty --cache with --jobs 0 names --jobs, because the
  // conversion's values come before the download's, and a bad --url without --output names the
  // missing --output. Among the sizes, 1125899906842625 is one above 2^50, and 1048577G is one G
  // above it. "--output --help" takes --help for the value and is refused, and "--help --output"
  // shows that a malformed line is refused even when help was asked for.
  const std::vector<Row> rows = {
      {{"--version"}, "unknown option --version"},
      {{}, "update needs --output, the ELM folder"},
      {{"--output"}, "--output: 1 required DIR missing"},
      {{"--output", ""}, "--output: empty path"},
      {{"--output", "-"}, "--output: give a folder ('-' is no folder)"},
      {{"--output", "/e", "--database", "a.gz"},
       "--database is convert's: update converts the whole kept copy"},
      {{"--output", "/e", "--records", "1-5"},
       "--records is convert's: update converts the whole kept copy"},
      {{"--output", "/e", "--numbers", "1"},
       "--numbers is convert's: update converts the whole kept copy"},
      {{"--output", "/e", "--names", "a"},
       "--names is convert's: update converts the whole kept copy"},
      {{"--output", "/e", "--names-from", "a"},
       "--names-from is convert's: update converts the whole kept copy"},
      {{"--output", "/e", "--dry-run"},
       "--dry-run is convert's: update converts the whole kept copy"},
      {{"--output", "/e", "--url", "ftp://a.org/a.gz"},
       "--url: 'ftp://a.org/a.gz' is not an http:// or https:// address"},
      {{"--output", "/e", "--url", "file:///etc/passwd"},
       "--url: 'file:///etc/passwd' is not an http:// or https:// address"},
      {{"--output", "/e", "--url", ""}, "--url: '' is not an http:// or https:// address"},
      {{"--output", "/e", "--url", "HTTP://a"},
       "--url: 'HTTP://a' is not an http:// or https:// address"},
      {{"--output", "/e", "--max-size", "0"}, "--max-size: '0' is not a size such as 2G or 500M"},
      {{"--output", "/e", "--max-size", "2T"}, "--max-size: '2T' is not a size such as 2G or 500M"},
      {{"--output", "/e", "--max-size", ""}, "--max-size: '' is not a size such as 2G or 500M"},
      {{"--output", "/e", "--max-size", "M"}, "--max-size: 'M' is not a size such as 2G or 500M"},
      {{"--output", "/e", "--max-size", "1125899906842625"},
       "--max-size: '1125899906842625' is not a size such as 2G or 500M"},
      {{"--output", "/e", "--max-size", "1048577G"},
       "--max-size: '1048577G' is not a size such as 2G or 500M"},
      {{"--output", "/e", "--max-size", "-1"}, "--max-size: '-1' is not a size such as 2G or 500M"},
      {{"--output", "/e", "--max-size", "1m"}, "--max-size: '1m' is not a size such as 2G or 500M"},
      {{"--output", "/e", "--retries", "11"}, "--retries: '11' is not 0 to 10"},
      {{"--output", "/e", "--retries", "-1"}, "--retries: '-1' is not 0 to 10"},
      {{"--output", "/e", "--retries", "x"}, "--retries: 'x' is not 0 to 10"},
      {{"--output", "/e", "--retries", ""}, "--retries: '' is not 0 to 10"},
      {{"--output", "/e", "--stall-timeout", "0"},
       "--stall-timeout: '0' is not a number of seconds above 0"},
      {{"--output", "/e", "--stall-timeout", "0.5"},
       "--stall-timeout: '0.5' is not a number of seconds above 0"},
      {{"--output", "/e", "--stall-timeout", "86401"},
       "--stall-timeout: '86401' is not a number of seconds above 0"},
      {{"--output", "/e", "--connect-timeout", "x"},
       "--connect-timeout: 'x' is not a number of seconds above 0"},
      {{"--output", "/e", "--connect-timeout", "0"},
       "--connect-timeout: '0' is not a number of seconds above 0"},
      {{"--output", "/e", "--connect-timeout", "0.0001"},
       "--connect-timeout: '0.0001' is not a number of seconds above 0"},
      {{"--output", "/e", "--connect-timeout", "nan"},
       "--connect-timeout: 'nan' is not a number of seconds above 0"},
      {{"--output", "/e", "--connect-timeout", "inf"},
       "--connect-timeout: 'inf' is not a number of seconds above 0"},
      {{"--output", "/e", "--retry-wait", "-1"}, "--retry-wait: '-1' is not a number of seconds"},
      {{"--output", "/e", "--retry-wait", ""}, "--retry-wait: '' is not a number of seconds"},
      {{"--output", "/e", "--cache", ""}, "--cache: empty path"},
      {{"--output", "/e", "--ca-file", ""}, "--ca-file: empty path"},
      {{"--output", "/e", "--force=1"}, "force was given a disallowed flag override"},
      {{"--output", "/e", "--prune", "--numbered-only"},
       "--prune needs a whole-database run; it cannot go with --numbered-only"},
      {{"--output", "/e", "--prune", "--brighter-than", "3"},
       "--prune needs a whole-database run; it cannot go with --brighter-than"},
      {{"--mkdir"}, "--mkdir needs --output"},
      {{"--output", "/e", "--mkdir=1"}, "mkdir was given a disallowed flag override"},
      {{"--output", "/e", "--jobs", "0"}, "--jobs: '0' is not a number of workers from 1 to 64"},
      {{"--output", "/e", "--progress", "x"}, "--progress: 'x' is not auto, always or never"},
      {{"--output", "/e", "--quiet", "--progress", "always"},
       "--quiet and --progress=always contradict each other"},
      {{"--output", "/e", "--rejects", "-"},
       "--rejects: give a file (standard output holds only the --json summary)"},
      {{"--output", "/e", "--cache", "--force"},
       "--cache: '--force' is an option, not a value; give the DIR after --cache"},
      {{"--output", "/e", "--url", "--force"},
       "--url: '--force' is an option, not a value; give the URL after --url"},
      {{"--output", "/e", "--retries", "--quiet"},
       "--retries: '--quiet' is an option, not a value; give the N after --retries"},
      {{"--output", "/e", "--database", "--quiet"},
       "--database is convert's: update converts the whole kept copy"},
      {{"--output", "/e", "--frob"}, "unknown option --frob"},
      {{"--output", "/e", "--databse", "x"}, "unknown option --databse; did you mean --database?"},
      {{"--output", "/e", "--urll", "x"}, "unknown option --urll; did you mean --url?"},
      {{"--output", "/e", "--database", "a", "--url", "ftp://x"},
       "--database is convert's: update converts the whole kept copy"},
      {{"--output", "/e", "--url", "ftp://x", "--database", "a"},
       "--database is convert's: update converts the whole kept copy"},
      {{"--output", "/e", "--database", "a", "--records", "9-2"},
       "--database is convert's: update converts the whole kept copy"},
      {{"--output", "/e", "--records", "9-2", "--database", "a"},
       "--database is convert's: update converts the whole kept copy"},
      {{"--output", "/e", "--max-size", "0", "--retries", "11"},
       "--max-size: '0' is not a size such as 2G or 500M"},
      {{"--output", "/e", "--retries", "11", "--max-size", "0"},
       "--max-size: '0' is not a size such as 2G or 500M"},
      {{"--url", "ftp://x"}, "update needs --output, the ELM folder"},
      {{"--retries", "11"}, "update needs --output, the ELM folder"},
      {{"--max-size", "0", "--prune", "--numbered-only"},
       "--prune needs a whole-database run; it cannot go with --numbered-only"},
      {{"--output", "/e", "--prune", "--numbered-only", "--url", "ftp://x"},
       "--prune needs a whole-database run; it cannot go with --numbered-only"},
      {{"--output", "/e", "--mkdir", "--cache", ""}, "--cache: empty path"},
      {{"--cache", "", "--jobs", "0"}, "--jobs: '0' is not a number of workers from 1 to 64"},
      {{"--jobs", "0", "--cache", ""}, "--jobs: '0' is not a number of workers from 1 to 64"},
      {{"--output", "/e", "--url", "http://a", "--url", "https://b"},
       "--url: At Most 1 required but received 2"},
      {{"--output", "/e", "--cache", "a", "--cache", "b"},
       "--cache: At Most 1 required but received 2"},
      {{"--output", "/e", "--retries", "1", "--retries", "2"},
       "--retries: At Most 1 required but received 2"},
      {{"--output", "/e", "--dry-run", "--mkdir"},
       "--dry-run is convert's: update converts the whole kept copy"},
      {{"--output", "/e", "extra"}, "The following argument was not expected: extra"},
      {{"extra"}, "The following argument was not expected: extra"},
      {{"--output", "/e", "--", "x"}, "The following argument was not expected: x"},
      {{"--output", "/e", "--database"}, ": 1 required PATH missing"},
      {{"--output", "/e", "--records"}, ": 1 required A-B missing"},
      {{"--output", "/e", "--numbers", "1", "2"}, "The following argument was not expected: 2"},
      {{"--output", "--help"},
       "--output: '--help' is an option, not a value; give the DIR after --output"},
      {{"--help", "--output"}, "--output: 1 required DIR missing"},
  };
  for (const Row& row : rows) {
    std::string trace;
    for (const std::string& arg : row.args) trace += "[" + arg + "] ";
    SCOPED_TRACE(trace);
    const CommandLine line = Update(row.args);
    EXPECT_EQ(line.action, CommandLine::Action::kEnd);
    EXPECT_EQ(line.status, 64);
    // A refusal leaves standard output empty, so a script that reads the --json summary there
    // finds no stray text. This also holds for the rows with --help in them, which must not print
    // the help.
    EXPECT_EQ(line.out, "");
    // Compared as a whole, so a second message or a missing newline fails too. A change to the
    // hint's wording has to be made here and in each row of the shorter table above.
    EXPECT_EQ(line.err, "vantrel: " + row.says + " (see vantrel update --help)\n");
  }
}

}  // namespace
