// The command line through CLI11: the top level (--help, --version, the
// convert subcommand) and every option of `vantrel convert`, whose --help is
// generated from the same definitions. Values arrive as texts and are
// checked here once, so that the run gets only what makes sense.
#include "shell/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "shell/host.h"

#ifndef VANTREL_VERSION
#error "VANTREL_VERSION must be defined by the build (the CMake project version)"
#endif

namespace {

// The release name on the title line; the number in brackets is the build's.
constexpr std::string_view kVersionText = "vantrel 3d (" VANTREL_VERSION ")\n";

// Written by hand, unlike the subcommands' help, which HelpFormatter builds from the option
// definitions: a new top-level option or subcommand has to be added here too. ParseCommandLine
// appends HostHelp() straight after the last empty line.
constexpr std::string_view kHelpText =
    "Usage: vantrel [--help | --version]\n"
    "       vantrel convert [OPTIONS]\n"
    "       vantrel update --output DIR [OPTIONS]\n"
    "\n"
    "Converts asteroid orbits from ASTORB.DAT, the asteroid orbit database of\n"
    "Lowell Observatory, into ELM files, one 161-column line per asteroid. Started\n"
    "without arguments it runs interactively at the console: it asks where\n"
    "ASTORB.DAT lies and where the ELM files go, then converts one asteroid by\n"
    "name or record number, or a block of records.\n"
    "\n"
    "`vantrel convert` converts without questions, for scripts and cron; it\n"
    "reads astorb.dat.gz as it is (see vantrel convert --help). `vantrel update`\n"
    "fetches the day's astorb.dat.gz first, then converts it (see vantrel update\n"
    "--help).\n"
    "\n"
    "Options:\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n";  // the host's part follows: HostHelp()

// ConvertDescription() puts the settings file's name in place of @SETTINGS@, so the marker has to
// stay in this text: without it find() gives npos and replace() throws std::out_of_range.
constexpr std::string_view kConvertDescription =
    "Converts ASTORB.DAT into ELM files without questions, for scripts and cron:\n"
    "the same files, byte for byte but the stamp, as the interactive program\n"
    "writes. Without --database or --output, the folders kept by the interactive\n"
    "set-up in @SETTINGS@ are used for what is missing. Progress and the\n"
    "summary go to standard error; standard output holds only the --json summary.";

// The description with the host's settings file in it, wrapped again to
// 79 columns where the name made a line longer.
std::string ConvertDescription() {
  std::string text(kConvertDescription);
  text.replace(text.find("@SETTINGS@"), 10, HostSettingsFileName());
  constexpr size_t kWidth = 79;
  bool fits = true;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    fits = fits && end - start <= kWidth;
    start = end + 1;
  }
  if (fits) return text;
  std::string wrapped, line;
  // Refill greedily: old newlines count as spaces, and a word joins the current line while line,
  // space and word make at most 79. A line of 70 takes a word of 8 (79 in all) but not one of 9
  // (80). A single word longer than that gets a line of its own, uncut.
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find_first_of(" \n", start), text.size());
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      wrapped += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return wrapped + line;
}

// The @LOCALE@ marker must stay for ConvertFooter(), whose replace() throws without it. The status
// numbers are plain text, so a changed exit code needs a change here and in kUpdateFooter.
constexpr std::string_view kConvertFooter =
    "--numbers and --names add up; --records limits the records read; the\n"
    "filters then apply to what is left. Names match as the interactive search\n"
    "matches: any case, over the name's 18 columns.\n"
    "\n"
    "@LOCALE@"
    "\n"
    "Exit status:\n"
    "  0      every selected record converted\n"
    "  1      a name or number asked for matched no record\n"
    "  2      the run finished, but --keep-going skipped bad records\n"
    "  64     usage error\n"
    "  65     malformed database or a bad record: the run stopped there\n"
    "  66     the database (or the --names-from file) is missing or unreadable\n"
    "  70     internal error\n"
    "  73     the ELM folder or the --rejects file cannot be created\n"
    "  74     writing failed: disk full, read-only, folder gone\n"
    "  128+n  stopped by signal n (130 SIGINT, 143 SIGTERM, 129 SIGHUP),\n"
    "         between two files\n"
    "Files written before a stop stay; no file is ever left half-written.\n"
    "\n"
    "Example (cron): vantrel convert --database astorb.dat.gz --output ~/elm \\\n"
    "                                --prune --quiet\n";

// The footer with the host's word on the ELM numbers' decimal separator.
std::string ConvertFooter() {
  std::string text(kConvertFooter);
  text.replace(text.find("@LOCALE@"), 8, HostConvertLocaleNote());
  return text;
}

// Help rows: the option and its value name, then the description from this
// column on; descriptions hold their own line breaks, so that every line
// fits 80 columns.
constexpr std::size_t kHelpColumn = 22;

// A text of the option exactly as typed, before it is checked.
struct RawConvertOptions {
  // CLI11 writes into these fields by reference, so the struct must outlive the parse. Numbers are
  // held as text, which lets CheckConvertOptions apply its own limits and quote what was typed in
  // the message.
  std::string database, output, records, names_from, brighter_than, rejects, jobs;
  std::string progress = "auto";
  std::vector<std::string> numbers, names;
};

// The usage line first, then what the command does, the option groups in
// the order they were defined and the footer; labels as this program
// writes them.
class HelpFormatter final : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(kHelpColumn); }
  // CLI11 calls this for help(); the name passed in already holds the program and the subcommand,
  // as in "vantrel convert". make_option() lays out each row and calls make_option_opts() below
  // for the part after the option's name.
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    (void)mode;
    std::string out = "Usage: " + name + " [OPTIONS]\n\n" + app->get_description() + "\n";
    for (const std::string& group : app->get_groups()) {
      const std::vector<const CLI::Option*> options = app->get_options(
          [&](const CLI::Option* option) { return option->get_group() == group; });
      if (options.empty() || group.empty()) continue;  // no group: not shown
      out += "\n" + group + ":\n";
      for (const CLI::Option* option : options) out += make_option(option, false);
    }
    return out + "\n" + app->get_footer();
  }
  // Flags have type size 0 and so get nothing after their name; for the others the name set with
  // type_name() follows, giving "--jobs N".
  std::string make_option_opts(const CLI::Option* option) const override {
    // The value's name only: no "[default]" and no repeat marker.
    return option->get_type_size() == 0 ? "" : " " + option->get_type_name();
  }
};

// Strips spaces only; tabs and other white space stay part of the name. Text of nothing but spaces
// comes back empty, which the --names check refuses.
std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The whole text has to be digits: from_chars takes no sign or leading space for an unsigned
// value, reports an error above 4294967295, and stops early at any other character, which the
// comparison with the end catches. "12x" stops at the "x" and is refused; "007" gives 7.
std::optional<std::uint32_t> ParseWhole(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "A-B" or "A"; `open_end` also takes "A-".
std::optional<NumberRange> ParseRange(std::string_view text, bool open_end) {
  // Only the first dash splits, so "1-2-3" leaves "2-3" as the second half and ParseWhole refuses
  // it; "-5" has an empty first half and is refused as well. With no dash, substr(0, npos) is the
  // whole text.
  const auto dash = text.find('-');
  const std::optional<std::uint32_t> first = ParseWhole(text.substr(0, dash));
  if (!first || *first < 1) return std::nullopt;
  if (dash == std::string_view::npos) return NumberRange{*first, *first};
  const std::string_view rest = text.substr(dash + 1);
  // "250-" with `open_end` runs to the largest 32-bit value, in effect no upper limit; without
  // `open_end` the empty rest fails in ParseWhole below.
  if (rest.empty() && open_end) {
    return NumberRange{*first, std::numeric_limits<std::uint32_t>::max()};
  }
  const std::optional<std::uint32_t> last = ParseWhole(rest);
  if (!last || *last < *first) return std::nullopt;
  return NumberRange{*first, *last};
}

// Sorted, with overlapping or adjacent ranges made one: 6-9,1-5 -> 1-9.
std::vector<NumberRange> Merged(std::vector<NumberRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const NumberRange& a, const NumberRange& b) {
    return a.first < b.first;
  });
  std::vector<NumberRange> merged;
  for (const NumberRange& range : ranges) {
    // Widened to 64 bits because last + 1 would wrap to 0 when last is 4294967295, and a range
    // inside that one would start an entry of its own. Adjacent means the very next number: after
    // 1-5, a range from 6 joins and one from 7 does not.
    if (!merged.empty() && std::uint64_t{range.first} <= std::uint64_t{merged.back().last} + 1) {
      merged.back().last = std::max(merged.back().last, range.last);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

// Thrown by the checks that follow the parse and caught in ParseCommandLine, which turns the
// message into the result's one error line with status kExitUsage. It is no CLI::ParseError, so
// the handlers around app.parse() do not deal with it.
struct UsageError {
  std::string message;
};

// Control never comes back from here, so callers use a checked optional right after `if (!x)
// Refuse(...)` without an else branch.
[[noreturn]] void Refuse(std::string message) { throw UsageError{std::move(message)}; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Refuses an empty path and one with a NUL inside, where a C string would end early and name a
// different file. A "-" passes, since --database and --names-from take it for standard input;
// --output and --rejects refuse it themselves.
std::string CheckedPath(std::string_view option, const std::string& path) {
  if (path.empty()) Refuse(std::string(option) + ": empty path");
  if (path.find('\0') != std::string::npos) Refuse(std::string(option) + ": NUL in path");
  return path;
}

// "--rejects --prune": the value was forgotten and the next option taken
// for it, which would make a file of that name. A value that names an
// option of the command ("--prune", "--prune=x", "-h") is refused.
void RefuseOptionsAsValues(const CLI::App& convert) {
  for (const CLI::Option* option : convert.get_options()) {
    for (const std::string& value : option->results()) {
      if (!value.starts_with('-')) continue;
      // Looked up without what follows "=", so "--prune=x" is found as --prune. A value that
      // merely starts with a dash, such as a folder "-old", names no option and is let through.
      if (convert.get_option_no_throw(value.substr(0, value.find('='))) == nullptr) continue;
      Refuse(option->get_name() + ": " + Quoted(value) + " is an option, not a value; give the " +
             option->get_type_name() + " after " + option->get_name());
    }
  }
}

// The options of how a conversion writes, shared by every command that
// converts: --changed-only and --jobs.
void DefineWritingOptions(CLI::App& command, RawConvertOptions& raw, const std::string& group) {
  command.add_flag("--changed-only")
      ->description(
          "leave an ELM file that holds the new line already\n"
          "but for the stamp untouched (not opened for\n"
          "writing); its stamp then dates the run that last\n"
          "changed it")
      ->group(group)
      ->disable_flag_override();
  command.add_option("--jobs", raw.jobs,
                     "workers that compute records and write files (default\n"
                     "4, at most the CPUs); 1 writes in record order")
      ->type_name("N")
      ->group(group);
}

// Without --jobs, options.jobs keeps the default of ConvertOptions. `command` must be one that
// DefineWritingOptions was called on, since count() throws for an option it does not know.
void CheckWritingOptions(const RawConvertOptions& raw, const CLI::App& command,
                         ConvertOptions& options) {
  options.changed_only = command.count("--changed-only") > 0;
  if (command.count("--jobs") > 0) {
    const std::optional<std::uint32_t> jobs = ParseWhole(raw.jobs);
    if (!jobs || *jobs < 1 || *jobs > static_cast<std::uint32_t>(kMostJobs)) {
      Refuse("--jobs: " + Quoted(raw.jobs) + " is not a number of workers from 1 to " +
             std::to_string(kMostJobs));
    }
    options.jobs = static_cast<int>(*jobs);
  }
}

// The texts as CLI11 left them, turned into the options the run takes.
ConvertOptions CheckConvertOptions(const RawConvertOptions& raw, const CLI::App& convert) {
  // Comes first so that a swallowed option is named as such: "--jobs --prune" would otherwise be
  // reported as a bad number of workers.
  RefuseOptionsAsValues(convert);
  // count() tells an option that was given from one left at its initial text, which the string
  // alone could not: an empty --output counts as given and is refused by CheckedPath.
  auto given = [&](const char* name) { return convert.count(name) > 0; };
  ConvertOptions options;
  if (given("--database")) options.database = CheckedPath("--database", raw.database);
  if (given("--output")) {
    options.output = CheckedPath("--output", raw.output);
    if (*options.output == "-") Refuse("--output: give a folder ('-' is no folder)");
  }
  options.make_output = given("--mkdir");
  if (given("--records")) {
    options.records = ParseRecordRange(raw.records);
    if (!options.records) {
      Refuse("--records: " + Quoted(raw.records) +
             " is not a range of record numbers A-B, A- or A, counted from 1");
    }
  }
  for (const std::string& list : raw.numbers) {
    const auto ranges = ParseNumberList(list);
    if (!ranges) {
      Refuse("--numbers: " + Quoted(list) +
             " is not a list of asteroid numbers and ranges such as 1-1000,4179");
    }
    options.numbers.insert(options.numbers.end(), ranges->begin(), ranges->end());
  }
  // Several --numbers add up: merged again as one list.
  options.numbers = Merged(std::move(options.numbers));
  for (const std::string& list : raw.names) {
    std::string_view rest = list;
    // "Ceres, Vesta" gives "Ceres", then " Vesta", trimmed to "Vesta". Two commas in a row or one
    // at the end leave an empty piece, and that refuses the whole list.
    for (;;) {
      const auto comma = rest.find(',');
      std::string name = Trimmed(rest.substr(0, comma));
      if (name.empty()) Refuse("--names: " + Quoted(list) + " holds an empty name");
      options.names.push_back(std::move(name));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  if (given("--names-from")) options.names_from = CheckedPath("--names-from", raw.names_from);
  options.numbered_only = given("--numbered-only");
  if (given("--brighter-than")) {
    double h = 0;
    const char* first = raw.brighter_than.data();
    const char* last = first + raw.brighter_than.size();
    const auto [end, error] = std::from_chars(first, last, h);
    // from_chars also reads "inf" and "nan", so isfinite() has to refuse them. The test on `end`
    // refuses trailing text, as in "15.5mag"; negative values pass, as the brightest magnitudes
    // are negative.
    if (raw.brighter_than.empty() || error != std::errc() || end != last || !std::isfinite(h)) {
      Refuse("--brighter-than: " + Quoted(raw.brighter_than) +
             " is not an absolute magnitude such as 15.5");
    }
    options.brighter_than = h;
  }
  options.keep_going = given("--keep-going");
  if (given("--rejects")) {
    options.rejects = CheckedPath("--rejects", raw.rejects);
    if (*options.rejects == "-") {
      Refuse("--rejects: give a file (standard output holds only the --json summary)");
    }
  }
  options.prune = given("--prune");
  options.dry_run = given("--dry-run");
  CheckWritingOptions(raw, convert, options);
  // The check on --progress in DefineConvertOptions has let only three words through, so what is
  // left here is "auto", which is also the initial text.
  options.progress = raw.progress == "always" ? ProgressMode::kAlways
                     : raw.progress == "never" ? ProgressMode::kNever
                                               : ProgressMode::kAuto;
  options.quiet = given("--quiet");
  options.json = given("--json");

  // Pruning removes files that the run did not write, so after a partial run it would take those
  // of every asteroid left out. The loop only finds which option to name, the first one given in
  // this order. It has to list each option that WholeDatabase() looks at, or the combination would
  // pass without being refused.
  if (options.prune && !options.WholeDatabase()) {
    for (const char* selection : {"--records", "--numbers", "--names", "--names-from",
                                  "--numbered-only", "--brighter-than"}) {
      if (given(selection)) {
        Refuse(std::string("--prune needs a whole-database run; it cannot go with ") +
               selection);
      }
    }
  }
  if (options.make_output && !options.output) Refuse("--mkdir needs --output");
  if (options.quiet && options.progress == ProgressMode::kAlways) {
    Refuse("--quiet and --progress=always contradict each other");
  }
  if (options.database == "-" && options.names_from == "-") {
    Refuse("--database - and --names-from - cannot both read standard input");
  }
  return options;
}

// The convert subcommand's options, bound to the raw texts. The order here
// is the order of --help.
void DefineConvertOptions(CLI::App& convert, RawConvertOptions& raw) {
  convert.formatter(std::make_shared<HelpFormatter>());
  // A flag given a value ("--quiet=3") is a mistake, not a setting.
  auto flag = [&](const char* name, const char* description, const std::string& group) {
    convert.add_flag(name)->description(description)->group(group)->disable_flag_override();
  };

  const std::string io = "Input and output";
  convert.add_option("--database", raw.database,
                     "ASTORB.DAT, plain or gzip (told from its first\n"
                     "bytes, not its name); - reads standard input")
      ->type_name("PATH")->group(io);
  convert.add_option("--output", raw.output, "the ELM folder")->type_name("DIR")->group(io);
  flag("--mkdir",
       "create the ELM folder and its parents if missing",
       io);

  const std::string what = "What to convert (default: every record)";
  convert.add_option("--records", raw.records,
                     "record numbers A to B, as the interactive block\n"
                     "counts them; A- runs to the end")
      ->type_name("A-B")->group(what);
  // CLI11 lets a vector option take several arguments in a row; allow_extra_args(false) limits
  // each --numbers to one, so that what follows is not swallowed as another value. To give more,
  // the option is repeated. --names below needs the same.
  convert.add_option("--numbers", raw.numbers,
                     "asteroid numbers and ranges: 1-1000,4179")
      ->type_name("LIST")->allow_extra_args(false)->group(what);
  convert.add_option("--names", raw.names, "names, comma-separated, any case: Ceres,Vesta")
      ->type_name("LIST")->allow_extra_args(false)->group(what);
  convert.add_option("--names-from", raw.names_from,
                     "names, one per line, from a regular file (a FIFO\n"
                     "such as <(...) is refused); - reads standard input;\n"
                     "none at all is a usage error")
      ->type_name("FILE")->group(what);
  flag("--numbered-only",
       "only asteroids that have a number",
       what);
  convert.add_option("--brighter-than", raw.brighter_than,
                     "only asteroids of absolute magnitude H or less\n"
                     "(brighter): 15.5")
      ->type_name("H")->group(what);

  const std::string bad = "Bad records and stale files";
  flag("--keep-going",
       "skip records that cannot be converted and count\n"
                   "them, instead of stopping at the first",
       bad);
  convert.add_option("--rejects", raw.rejects,
                     "one line per skipped record: record number, asteroid\n"
                     "number (if readable), reason, the raw line; tabs\n"
                     "between them; a regular file")
      ->type_name("FILE")->group(bad);
  flag("--prune",
       "after a whole-database run, remove the ELM files of\n"
                   "the folder that this run did not write: <digits>.elm\n"
                   "of 163 bytes only; anything else is left and named",
       bad);

  DefineWritingOptions(convert, raw, "Writing");

  const std::string report = "Reporting";
  flag("--dry-run",
       "read, convert and count everything; write no ELM\n"
       "file, make no folder, prune nothing (the --rejects\n"
       "file, when given, is the one file written)",
       report);
  convert.add_option("--progress", raw.progress,
                     "auto (when standard error is a terminal), always\n"
                     "or never")
      ->type_name("WHEN")
      ->check([](const std::string& when) -> std::string {
        // CLI11 takes an empty string as valid and any other as the error text. The check runs
        // during the parse, so a bad word is reported as a ParseError, not through Refuse().
        if (when == "auto" || when == "always" || when == "never") return "";
        return "'" + when + "' is not auto, always or never";
      })
      ->group(report);
  flag("--quiet",
       "no progress, and the summary only when the run did\n"
       "not end with status 0: silence means success",
       report);
  flag("--json",
       "the summary as one JSON object on standard output",
       report);
  // Set last, so that the help row comes at the end of its group. CLI11 answers this flag by
  // throwing CallForHelp, which ParseCommandLine catches.
  convert.set_help_flag("-h,--help", "print this help and exit")->group(report);
}

// `vantrel update`: the download's own options beside the conversion's,
// which the same definitions and checks as convert's serve. The options
// that choose the database or a part of it are convert's alone: the
// database is the kept copy, and a folder converted from it is whole.
constexpr std::string_view kUpdateDescription =
    "Fetches the day's astorb.dat.gz (by default from Lowell Observatory) into a\n"
    "cache folder, checks it whole, then converts it into the ELM folder as\n"
    "vantrel convert would. The request carries the kept copy's ETag and date, so\n"
    "a file that did not change is not downloaded again, and a folder already\n"
    "converted from it is left alone; an interrupted download is resumed.";

constexpr std::string_view kUpdateFooter =
    "The kept copy is replaced only by a download that decompressed whole with\n"
    "a correct CRC and length and whose every line lies in its columns; until\n"
    "then the previous copy stays, and the ELM files come only from a checked\n"
    "copy. Proxies come from the environment (https_proxy, no_proxy).\n"
    "\n"
    "Exit status:\n"
    "  0      the folder holds the day's file (converted now, or before)\n"
    "  2      converted, but --keep-going skipped bad records\n"
    "  64     usage error\n"
    "  65     a bad record stopped the conversion\n"
    "  69     the server's answer will not change by itself: 404, 403, a page\n"
    "         that is not gzip, a damaged file, a certificate refused\n"
    "  70     internal error\n"
    "  73     the ELM folder, the cache folder or the --rejects file cannot be\n"
    "         created\n"
    "  74     writing failed: disk full, read-only, folder gone\n"
    "  75     try later: no connection, a reset or timeout, a 5xx answer, or\n"
    "         another update running\n"
    "  128+n  stopped by signal n (130 SIGINT, 143 SIGTERM, 129 SIGHUP)\n"
    "\n"
    "Example (cron): vantrel update --output ~/elm --mkdir --prune --quiet\n";

// Options that DefineConvertOptions puts on update as well but that update does not accept. They
// stay defined because CheckConvertOptions asks count() about them, which throws for an unknown
// name; DefineUpdateOptions hides them and CheckUpdateOptions refuses them. A name here must be
// one that convert defines, as get_option() throws otherwise.
constexpr const char* kConvertOnly[] = {"--database", "--records",  "--numbers",
                                        "--names",    "--names-from", "--dry-run"};

struct RawUpdateOptions {
  RawConvertOptions convert;
  // `url` starts at the default, so CheckUpdateOptions reads it without asking whether it was
  // given; the other texts start empty and are looked at only when their option was given.
  std::string url = kDefaultAstorbUrl, cache, ca_file, max_size;
  std::string connect_timeout, stall_timeout, retries, retry_wait;
};

void DefineUpdateOptions(CLI::App& update, RawUpdateOptions& raw) {
  DefineConvertOptions(update, raw.convert);
  // Not shown, and refused when given (CheckUpdateOptions).
  for (const char* name : kConvertOnly) update.get_option(name)->group("");
  const std::string download = "Download";
  update.add_option("--url", raw.url,
                    "where astorb.dat.gz comes from (http or https):\n"
                    "the observatory's by default")
      ->type_name("URL")->group(download);
  update.add_option("--cache", raw.cache,
                    "the folder of the kept copy and its state\n"
                    "(default: $XDG_CACHE_HOME/vantrel, ~/.cache/vantrel;\n"
                    "%LOCALAPPDATA%\\Vantrel on Windows)")
      ->type_name("DIR")->group(download);
  update.add_flag("--force")
      ->description("convert even when this copy was converted into\n"
                    "the ELM folder before")
      ->group(download)->disable_flag_override();
  update.add_option("--ca-file", raw.ca_file,
                    "trust this certificate authority (PEM) instead of\n"
                    "the system's certificate store")
      ->type_name("FILE")->group(download);
  update.add_option("--max-size", raw.max_size,
                    "stop a download larger than this: bytes, or with\n"
                    "M or G (default 2G)")
      ->type_name("SIZE")->group(download);
  update.add_option("--connect-timeout", raw.connect_timeout,
                    "seconds to connect (default 30)")
      ->type_name("S")->group(download);
  update.add_option("--stall-timeout", raw.stall_timeout,
                    "give up a transfer below 1 kB/s for this many\n"
                    "seconds (default 60)")
      ->type_name("S")->group(download);
  update.add_option("--retries", raw.retries,
                    "tries again after a reset, a timeout or a 5xx\n"
                    "answer (default 3)")
      ->type_name("N")->group(download);
  update.add_option("--retry-wait", raw.retry_wait,
                    "seconds before the first retry, doubled for each\n"
                    "next one (default 10)")
      ->type_name("S")->group(download);
}

// A number of seconds above 0 and at most a day.
double CheckedSeconds(std::string_view option, const std::string& text, double low) {
  double value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  // Written as !(value >= low) because "nan" makes every such comparison false and is refused this
  // way; "inf" fails against 86400, the seconds of a day. Text after the number, as in "30s", is
  // refused by the test on `end`.
  if (text.empty() || error != std::errc() || end != last || !(value >= low) || value > 86400) {
    Refuse(std::string(option) + ": " + Quoted(text) + " is not a number of seconds" +
           (low > 0 ? " above 0" : ""));
  }
  return value;
}

UpdateOptions CheckUpdateOptions(const RawUpdateOptions& raw, const CLI::App& update) {
  auto given = [&](const char* name) { return update.count(name) > 0; };
  for (const char* name : kConvertOnly) {
    if (given(name)) {
      Refuse(std::string(name) + " is convert's: update converts the whole kept copy");
    }
  }
  UpdateOptions options;
  options.convert = CheckConvertOptions(raw.convert, update);
  if (!options.convert.output) Refuse("update needs --output, the ELM folder");
  options.url = raw.url;
  if (!options.url.starts_with("http://") && !options.url.starts_with("https://")) {
    Refuse("--url: " + Quoted(raw.url) + " is not an http:// or https:// address");
  }
  if (given("--cache")) options.cache = CheckedPath("--cache", raw.cache);
  if (given("--ca-file")) options.ca_file = CheckedPath("--ca-file", raw.ca_file);
  options.force = given("--force");
  if (given("--max-size")) {
    std::string digits = raw.max_size;
    std::int64_t unit = 1;
    // The unit is cut off before the number is read. "500M" becomes count 500 and unit 1048576,
    // "2G" becomes 2 and 1073741824, and plain digits keep the unit 1. Lower-case letters are no
    // units and make the number unreadable.
    if (!digits.empty() && (digits.back() == 'M' || digits.back() == 'G')) {
      unit = digits.back() == 'M' ? std::int64_t{1} << 20 : std::int64_t{1} << 30;
      digits.pop_back();
    }
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // Dividing the limit by the unit keeps the product below from overflowing: the largest result
    // is 2^50 bytes, so with G the count may be at most 1048576. from_chars takes a minus sign for
    // this signed type, which count < 1 then refuses.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        count < 1 || count > (std::int64_t{1} << 50) / unit) {
      Refuse("--max-size: " + Quoted(raw.max_size) + " is not a size such as 2G or 500M");
    }
    options.max_bytes = count * unit;
  }
  if (given("--connect-timeout")) {
    options.connect_timeout_seconds = CheckedSeconds("--connect-timeout", raw.connect_timeout, 0.001);
  }
  if (given("--stall-timeout")) {
    options.stall_seconds = CheckedSeconds("--stall-timeout", raw.stall_timeout, 1);
  }
  if (given("--retries")) {
    const std::optional<std::uint32_t> retries = ParseWhole(raw.retries);
    if (!retries || *retries > 10) Refuse("--retries: " + Quoted(raw.retries) + " is not 0 to 10");
    options.retries = static_cast<int>(*retries);
  }
  if (given("--retry-wait")) {
    // The lower limit of 0 lets "--retry-wait 0" through, unlike the two timeouts.
    options.retry_wait_seconds = CheckedSeconds("--retry-wait", raw.retry_wait, 0);
  }
  return options;
}

std::string UpdateUsageLine(std::string_view what) {
  std::string line = "vantrel: ";
  line.append(what);
  // An error text can run over several lines; newlines become spaces so that the message stays on
  // one.
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line + " (see vantrel update --help)\n";
}

// Builds a result that ends the program. Nothing is printed here: the texts for standard output
// and standard error go back to the caller with the status.
CommandLine Ended(int status, std::string out, std::string err) {
  CommandLine result;
  result.action = CommandLine::Action::kEnd;
  result.status = status;
  result.out = std::move(out);
  result.err = std::move(err);
  return result;
}

// One line: "vantrel: <what>", with the way to the help that applies.
std::string UsageLine(std::string_view what, bool in_convert) {
  std::string line = "vantrel: ";
  line.append(what);
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line + (in_convert ? " (see vantrel convert --help)\n" : " (see vantrel --help)\n");
}

// Steps from one text to the other, each a byte added, dropped or changed,
// or two neighbours swapped: "--databse" is one from "--database".
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Three rows of the table: two back for a swap, the one before, this one.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      // In order: drop a byte of `a`, add a byte of `b`, or go on from the diagonal, which is free
      // when both bytes are equal.
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + changed});
      // A swap of two neighbours costs one step from two rows and two columns back: "--hepl" to
      // "--help" is 1 instead of 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    // The rows turn round without copying: `before` takes the last row, `last` the one just
    // filled, and `row` gets the oldest, overwritten in the next pass. The result is therefore in
    // `last`, also for an empty `a`, where it is b.size().
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

// "unknown option --databse; did you mean --database?" for the first
// argument that `app` left over and that is an option, the nearest of its
// own options named where a slip of a letter or two explains the
// difference; empty when nothing left over looks like an option.
std::string UnknownOptionText(const CLI::App& app) {
  // remaining() holds what CLI11 could not place. Arguments without a dash in front and a lone "-"
  // are passed over; the first one left decides, so one unknown option is reported at a time.
  for (const std::string& argument : app.remaining()) {
    if (argument.size() < 2 || argument.front() != '-') continue;
    const std::string typed = argument.substr(0, argument.find('='));
    const std::size_t first_letter = typed.find_first_not_of('-');
    // Counts what follows the dashes: "--databse" has 7. Nothing but dashes gives 0, and then no
    // suggestion can follow.
    const std::size_t letters = first_letter == std::string::npos ? 0 : typed.size() - first_letter;
    std::string meant;
    std::size_t nearest = std::numeric_limits<std::size_t>::max();
    for (const CLI::Option* option : app.get_options()) {
      std::vector<std::string> names;
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
      for (const std::string& name : option->get_snames()) names.push_back("-" + name);
      for (const std::string& name : names) {
        const std::size_t distance = EditDistance(typed, name);
        if (distance < nearest) nearest = distance, meant = name;
      }
    }
    // "-x" is one step from "-h" too: a guess for so short a name is noise.
    std::string text = "unknown option " + typed;
    // A distance of 1 needs at least 3 letters and one of 2 at least 5. "--databse" is 1 away from
    // "--database" and has 7 letters: 2 < 7, so the name is suggested. "-x" has 1 letter, and 2 <
    // 1 fails. The test against 2 comes first, so the starting maximum is never doubled.
    if (nearest <= 2 && 2 * nearest < letters) text += "; did you mean " + meant + "?";
    return text;
  }
  return "";
}

}  // namespace

// Has to look at each option that narrows the run: --prune is refused through this test, and one
// missing here would let the files of unselected asteroids be removed.
bool ConvertOptions::WholeDatabase() const {
  return !records && numbers.empty() && names.empty() && !names_from && !numbered_only &&
         !brighter_than;
}

// One bad piece refuses the whole list, and so does an empty one, as in "1,,5" or an empty text.
// "6-9,1-5" comes back as the single range 1-9.
std::optional<std::vector<NumberRange>> ParseNumberList(std::string_view text) {
  std::vector<NumberRange> ranges;
  for (;;) {
    const auto comma = text.find(',');
    const std::optional<NumberRange> range = ParseRange(text.substr(0, comma), false);
    if (!range) return std::nullopt;
    ranges.push_back(*range);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return Merged(std::move(ranges));
}

// Takes one range and no commas; the open end makes "5000-" valid here, though not in
// ParseNumberList().
std::optional<NumberRange> ParseRecordRange(std::string_view text) {
  return ParseRange(text, true);
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  if (argc <= 1 || argv == nullptr) return {};

  CLI::App app("", "vantrel");
  // With CLI11's own help flag removed, -h at the top level sets `help` and does not throw, so
  // CallForHelp can come only from a subcommand.
  app.set_help_flag();  // the top level's help is written by hand below
  bool help = false, version = false;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.require_subcommand(0, 1);
  CLI::App* convert = app.add_subcommand("convert", ConvertDescription());
  convert->footer(ConvertFooter());
  RawConvertOptions raw;
  DefineConvertOptions(*convert, raw);
  CLI::App* update = app.add_subcommand("update", std::string(kUpdateDescription));
  update->footer(std::string(kUpdateFooter));
  RawUpdateOptions raw_update;
  DefineUpdateOptions(*update, raw_update);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a ParseError, so its handler must stand first, or --help would end as
    // a usage error. Since the top level cannot throw it, a command other than update is convert.
    if (update->parsed()) return Ended(kExitDone, update->help("vantrel"), "");
    return Ended(kExitDone, convert->help("vantrel"), "");
  } catch (const CLI::ParseError& error) {
    if (update->parsed()) {
      // An unknown option gets its own message, perhaps with a suggestion; UnknownOptionText() is
      // empty when no such option was left over, as for a missing value, and CLI11's text is used.
      const std::string unknown = UnknownOptionText(*update);
      return Ended(kExitUsage, "", UpdateUsageLine(unknown.empty() ? error.what() : unknown));
    }
    const std::string unknown = UnknownOptionText(convert->parsed() ? *convert : app);
    return Ended(kExitUsage, "",
                 UsageLine(unknown.empty() ? error.what() : unknown, convert->parsed()));
  }
  // Tested before --version and the subcommands: `vantrel --help convert` prints the top-level
  // help, and so does `vantrel --help --version`.
  if (help) return Ended(kExitDone, std::string(kHelpText) + std::string(HostHelp()), "");
  if (version) {
    if (convert->parsed() || update->parsed()) {
      return Ended(kExitUsage, "", UsageLine("--version goes alone", false));
    }
    return Ended(kExitDone, std::string(kVersionText), "");
  }
  if (update->parsed()) {
    try {
      CommandLine result;
      result.action = CommandLine::Action::kUpdate;
      result.update = CheckUpdateOptions(raw_update, *update);
      return result;
    } catch (const UsageError& error) {
      return Ended(kExitUsage, "", UpdateUsageLine(error.message));
    }
  }
  if (!convert->parsed()) return {};  // not reached: an argument was given

  try {
    CommandLine result;
    result.action = CommandLine::Action::kConvert;
    result.convert = CheckConvertOptions(raw, *convert);
    return result;
  } catch (const UsageError& error) {
    return Ended(kExitUsage, "", UsageLine(error.message, true));
  }
}

bool WriteStandardOutput(std::string_view text) {
  // fwrite may do no more than fill the buffer, so a full disk can show first at the flush;
  // ferror() also catches a write that failed earlier. True means that the C library handed
  // everything over.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void WriteStandardError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}
