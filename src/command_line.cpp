// The command line through CLI11: the top level (--help, --version, the
// convert and update subcommands) and every option of the two commands,
// each defined once, with its help row, the field it fills and the check
// of its value, so that --help, parsing and checking come from one place.
// A value that fails its check is named in this program's words after the
// option's name, as CLI11 names it.
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "download/shown_url.h"
#include "download/url_check.h"
#include "shell/startup/host.h"
#include "textconv/extended.h"
#include "textconv/text_ops.h"
#include "textconv/whole_number.h"
#include "textconv/word_wrap.h"

#ifndef VANTREL_VERSION
#error "VANTREL_VERSION must be defined by the build (the CMake project version)"
#endif

namespace {

// The release name on the title line; the number in brackets is the build's,
// and the arithmetic named after it is the one the digits are computed in.
constexpr std::string_view kVersionText = "vantrel 3d (" VANTREL_VERSION "), ";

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
    "  -h, --help   print this help and exit, whatever else the line holds\n"
    "  --version    print the version and exit; it goes alone\n"
    "\n";  // the host's part follows: HostHelp()

constexpr std::string_view kConvertDescription =
    "Converts ASTORB.DAT into ELM files without questions, for scripts and cron:\n"
    "the same files, byte for byte but the stamp, as the interactive program\n"
    "writes. Without --database or --output, the folders kept by the interactive\n"
    "set-up in @SETTINGS@ are used for what is missing. Progress and the\n"
    "summary go to standard error; standard output holds only the --json summary.";

// The description with the host's settings file in it, filled again to 79
// columns where the name made a line longer.
std::string ConvertDescription() {
  std::string text(kConvertDescription);
  text.replace(text.find("@SETTINGS@"), 10, HostSettingsFileName());
  return FillParagraph(text, 79);
}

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
    "  65     malformed database, more records than --max-records, or a bad\n"
    "         record: the run stopped there\n"
    "  66     the database (or the --names-from file) is missing or unreadable\n"
    "  70     internal error\n"
    "  73     the ELM folder or the --rejects file cannot be created, or the\n"
    "         new files would not fit the folder's free space or inodes\n"
    "  74     writing failed: disk full, read-only, folder gone\n"
    "  75     another run is writing the ELM folder: try later\n"
    "  128+n  stopped by signal n (130 SIGINT, 143 SIGTERM, 129 SIGHUP),\n"
    "         between two files\n"
    "Files written before a stop stay; no file is ever left half-written.\n"
    "\n"
    "Example (cron, whose PATH has no /usr/local/bin: the program by its full\n"
    "path, /usr/local/bin/vantrel after make install, /usr/bin/vantrel from\n"
    "the .deb):\n"
    "  /usr/local/bin/vantrel convert --database ~/astro/astorb.dat.gz \\\n"
    "      --output ~/elm --prune --quiet\n";

// The footer with the host's word on the ELM numbers' decimal separator.
std::string ConvertFooter() {
  std::string text(kConvertFooter);
  text.replace(text.find("@LOCALE@"), 8, HostConvertLocaleNote());
  return text;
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
    "copy. Proxies come from the environment: https_proxy for an https address,\n"
    "http_proxy for an http one, and no_proxy.\n"
    "\n"
    "Exit status:\n"
    "  0      the folder holds the day's file (converted now, or before)\n"
    "  2      converted, but --keep-going skipped bad records\n"
    "  64     usage error, an address without a host among them\n"
    "  65     a bad record stopped the conversion, or more records than\n"
    "         --max-records\n"
    "  66     the --ca-file is missing or cannot be read\n"
    "  69     the server's answer will not change by itself: 404, 403, another\n"
    "         4xx, a page that is not gzip, a damaged file, a certificate\n"
    "         refused, a refused redirect, header lines beyond 64 KiB\n"
    "  70     internal error\n"
    "  73     the ELM folder, the cache folder or the --rejects file cannot be\n"
    "         created, a folder stands where the download's part goes, or the\n"
    "         new files would not fit the ELM folder's disk\n"
    "  74     writing failed: disk full, read-only, folder gone\n"
    "  75     try later: no connection, a reset or timeout, a 408, 429 or 5xx\n"
    "         answer (500, 502, 503 and 504 tried again first), a 206 that is\n"
    "         not the rest of the file, --max-time passed, another update\n"
    "         running, or another run writing the ELM folder\n"
    "  128+n  stopped by signal n (130 SIGINT, 143 SIGTERM, 129 SIGHUP)\n"
    "\n"
    "Example (cron, whose PATH has no /usr/local/bin: the program by its full\n"
    "path, /usr/local/bin/vantrel after make install, /usr/bin/vantrel from\n"
    "the .deb):\n"
    "  /usr/local/bin/vantrel update --output ~/elm --mkdir --prune --quiet\n";

// Help rows: the option and its value name, then the description from this
// column on; descriptions hold their own line breaks, so that every line
// fits 80 columns.
constexpr std::size_t kHelpColumn = 22;

// The usage line first, then what the command does, the option groups in
// the order they were defined and the footer; labels as this program
// writes them.
class HelpFormatter final : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(kHelpColumn); }
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    (void)mode;
    std::string out = "Usage: " + name + " [OPTIONS]\n\n" + app->get_description() + "\n";
    for (const std::string& group : app->get_groups()) {
      const std::vector<const CLI::Option*> options =
          app->get_options([&](const CLI::Option* option) { return option->get_group() == group; });
      if (options.empty() || group.empty()) continue;  // no group: not shown
      out += "\n" + group + ":\n";
      for (const CLI::Option* option : options) out += make_option(option, false);
    }
    return out + "\n" + app->get_footer();
  }
  std::string make_option_opts(const CLI::Option* option) const override {
    // The value's name only: no "[default]" and no repeat marker.
    return option->get_type_size() == 0 ? "" : " " + option->get_type_name();
  }
};

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The options that choose what a run converts: which database, which of
// its records, or nothing written at all. `vantrel update` converts the
// whole kept copy and refuses those that choose the database or a part of
// it; --prune needs a whole-database run and refuses those that leave
// records out.
struct ChoosingOption {
  const char* name;
  bool convert_only;
  bool leaves_records_out;
};
constexpr ChoosingOption kChoosingOptions[] = {
    {"--database", true, false},      {"--records", true, true},
    {"--numbers", true, true},        {"--names", true, true},
    {"--names-from", true, true},     {"--numbered-only", false, true},
    {"--brighter-than", false, true}, {"--dry-run", true, false},
};

// One command while its options are defined and its line checked.
struct Command {
  CLI::App& app;
  // Options defined only to be refused by name: hidden from --help, and
  // named before anything else is checked.
  std::vector<std::string> refused;
  // The first options given that cannot go together, or what the line
  // lacks; looked for once the values hold.
  std::function<std::optional<std::string>()> combination_fault;
  // The checks of the options defined from here on wait for the
  // combinations too: update checks the conversion's share of its line
  // whole before the download's.
  bool after_combinations = false;
};

// The program's own --help or --version, which are answered whatever the
// rest of the line holds.
bool ProgramAsked(const CLI::App& app) {
  const CLI::App* root = &app;
  while (root->get_parent() != nullptr) root = root->get_parent();
  return root->count("--help") > 0 || root->count("--version") > 0;
}

std::optional<std::string> RefusedGiven(const Command& command) {
  for (const std::string& name : command.refused) {
    if (command.app.count(name) > 0) return name;
  }
  return std::nullopt;
}

// "--rejects --prune": the value was forgotten and the next option taken
// for it, which would make a file of that name. A value that names an
// option of the command ("--prune", "--prune=x", "-h") is refused.
std::optional<std::string> OptionTakenAsValue(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& value : option->results()) {
      if (!value.starts_with('-')) continue;
      if (app.get_option_no_throw(value.substr(0, value.find('='))) == nullptr) continue;
      return option->get_name() + ": " + Quoted(value) + " is an option, not a value; give the " +
             option->get_type_name() + " after " + option->get_name();
    }
  }
  return std::nullopt;
}

std::optional<ProgressMode> ProgressModeNamed(std::string_view word) {
  if (word == "auto") return ProgressMode::kAuto;
  if (word == "always") return ProgressMode::kAlways;
  if (word == "never") return ProgressMode::kNever;
  return std::nullopt;
}

bool ProgressWordRefused(const CLI::App& app) {
  const CLI::Option* progress = app.get_option_no_throw("--progress");
  if (progress == nullptr) return false;
  const std::vector<std::string>& words = progress->results();
  return std::any_of(words.begin(), words.end(),
                     [](const std::string& word) { return !ProgressModeNamed(word); });
}

// Whether a value's check waits because the line says something else
// first. The form of the line comes first, as CLI11 reads it (a value
// missing, a flag given one, a --progress word that is none of the three);
// then --help (the program's or the command's) and --version are
// answered; an argument the command does not know is named (the values
// after it may have shifted); then a refused option, then an option taken
// as a value.
bool ValuesWait(const Command& command) {
  const CLI::App* root = &command.app;
  while (root->get_parent() != nullptr) root = root->get_parent();
  return ProgressWordRefused(command.app) || ProgramAsked(command.app) ||
         command.app.count("--help") > 0 || root->remaining_size(true) > 0 ||
         RefusedGiven(command) || OptionTakenAsValue(command.app);
}

// What is wrong with a value ("'x' is not ..."), or "" when it holds.
using ValueCheck = std::function<std::string(const std::string&)>;

CLI::Option* Checked(const Command& command, CLI::Option* option, ValueCheck check) {
  const bool after_combinations = command.after_combinations;
  return option->check(
      [&command, after_combinations, check = std::move(check)](const std::string& value) {
        if (ValuesWait(command)) return std::string();
        if (after_combinations && command.combination_fault()) return std::string();
        return check(value);
      });
}

// A flag given a value ("--quiet=3") is a mistake, not a setting.
CLI::Option* AddFlag(const Command& command, const std::string& name, bool& field,
                     const std::string& description) {
  return command.app.add_flag(name, field, description)->disable_flag_override();
}

// A host path, as typed; `also` refuses more ("-" where a file of its own
// is needed).
CLI::Option* AddPath(const Command& command, const std::string& name,
                     std::optional<std::string>& field, const std::string& description,
                     ValueCheck also = nullptr) {
  CLI::Option* option = command.app.add_option(name, field, description);
  return Checked(command, option, [also](const std::string& path) {
    if (path.empty()) return std::string("empty path");
    if (path.find('\0') != std::string::npos) return std::string("NUL in path");
    return also ? also(path) : std::string();
  });
}

// An option of one text that its check reads (CLI11 converts nothing).
// `repeated`: given any number of times, each value one option's worth,
// so that what follows it is no more of it ("--numbers 1-5 --numbers 9").
CLI::Option* AddText(const Command& command, const std::string& name,
                     const std::string& description, bool repeated = false) {
  CLI::Option* option = command.app.add_option(name, CLI::callback_t{}, description);
  if (repeated) option->expected(1, CLI::detail::expected_max_vector_size)->allow_extra_args(false);
  return option;
}

// A value read once, by its check: `parse` gives the typed value, kept in
// `field`, or nothing, and then the option is refused with `refusal` after
// the quoted text: "'0' is not a number of workers ...".
template <typename Field, typename Parse>
CLI::Option* AddParsed(const Command& command, const std::string& name, Field& field, Parse parse,
                       const std::string& refusal, const std::string& description) {
  return Checked(command, AddText(command, name, description),
                 [&field, parse, refusal](const std::string& text) {
                   auto value = parse(text);
                   if (!value) return Quoted(text) + refusal;
                   field = std::move(*value);
                   return std::string();
                 });
}

// Options of convert's that cannot go together.
std::optional<std::string> ConvertCombinationFault(const CLI::App& app,
                                                   const ConvertOptions& options) {
  if (options.prune && !options.WholeDatabase()) {
    for (const ChoosingOption& choosing : kChoosingOptions) {
      if (choosing.leaves_records_out && app.count(choosing.name) > 0) {
        return std::string("--prune needs a whole-database run; it cannot go with ") +
               choosing.name;
      }
    }
  }
  if (options.make_output && !options.output) return "--mkdir needs --output";
  if (options.quiet && options.progress == ProgressMode::kAlways) {
    return "--quiet and --progress=always contradict each other";
  }
  if (options.database == "-" && options.names_from == "-") {
    return "--database - and --names-from - cannot both read standard input";
  }
  return std::nullopt;
}

// The line as a whole, once every value holds: the refused options, an
// option taken as a value, then the combinations.
void CheckLineAtEnd(const Command& command) {
  command.app.callback([&command] {
    if (ProgramAsked(command.app)) return;
    if (const auto name = RefusedGiven(command)) {
      throw CLI::ValidationError(*name + " is convert's: update converts the whole kept copy");
    }
    if (const auto taken = OptionTakenAsValue(command.app)) throw CLI::ValidationError(*taken);
    if (const auto fault = command.combination_fault()) throw CLI::ValidationError(*fault);
  });
}

// The options of how a conversion writes, shared by every command that
// converts: --changed-only and --jobs.
void DefineWritingOptions(const Command& command, ConvertOptions& options) {
  const std::string group = "Writing";
  AddFlag(command, "--changed-only", options.changed_only,
          "leave an ELM file that holds the new line already\n"
          "but for the stamp untouched (not opened for\n"
          "writing); its stamp then dates the run that last\n"
          "changed it")
      ->group(group);
  AddParsed(
      command, "--jobs", options.jobs,
      [](std::string_view text) -> std::optional<int> {
        const auto jobs = WholeNumber<std::uint32_t>(text);
        if (!jobs || *jobs < 1 || *jobs > std::uint32_t{kMostJobs}) return std::nullopt;
        return static_cast<int>(*jobs);
      },
      " is not a number of workers from 1 to " + std::to_string(kMostJobs),
      "workers that compute records and write files, 1 to\n" + std::to_string(kMostJobs) +
          " (default " + std::to_string(kDefaultJobs) +
          ", or the CPUs where fewer); 1 writes in\nrecord order")
      ->type_name("N")
      ->group(group);
  AddParsed(
      command, "--max-records", options.max_records,
      [](std::string_view text) -> std::optional<std::uint64_t> {
        const auto most = WholeNumber<std::uint64_t>(text);
        // Record numbers are 32-bit signed, as the reader addresses them.
        if (!most || *most < 1 || *most > 0x7FFFFFFFu) return std::nullopt;
        return most;
      },
      " is not a number of records from 1 to 2147483647",
      "refuse a database of more records than N (default\n" +
          std::to_string(kDefaultMaxRecords) + "), before anything is written")
      ->type_name("N")
      ->group(group);
}

// The convert subcommand's options, bound to the fields of `options`. The
// order here is the order of --help.
void DefineConvertOptions(Command& command, ConvertOptions& options) {
  command.app.formatter(std::make_shared<HelpFormatter>());
  command.combination_fault = [&command, &options] {
    return ConvertCombinationFault(command.app, options);
  };

  const std::string io = "Input and output";
  AddPath(command, "--database", options.database,
          "ASTORB.DAT, plain or gzip (told from its first\n"
          "bytes, not its name); - reads standard input")
      ->type_name("PATH")
      ->group(io);
  AddPath(
      command, "--output", options.output, "the ELM folder",
      [](const std::string& path) { return path == "-" ? "give a folder ('-' is no folder)" : ""; })
      ->type_name("DIR")
      ->group(io);
  AddFlag(command, "--mkdir", options.make_output,
          "create the ELM folder and its parents if missing")
      ->group(io);

  const std::string what = "What to convert (default: every record)";
  AddParsed(command, "--records", options.records, ParseRecordRange,
            " is not a range of record numbers A-B, A- or A, counted from 1",
            "record numbers A to B, as the interactive block\n"
            "counts them; A- runs to the end")
      ->type_name("A-B")
      ->group(what);
  Checked(command, AddText(command, "--numbers", "asteroid numbers and ranges: 1-1000,4179", true),
          [&options](const std::string& list) {
            const auto ranges = ParseNumberList(list);
            if (!ranges) {
              return Quoted(list) + " is not a list of asteroid numbers and ranges such as " +
                     "1-1000,4179";
            }
            // Several --numbers add up: merged as one list.
            std::vector<NumberRange> all = options.numbers;
            all.insert(all.end(), ranges->begin(), ranges->end());
            options.numbers = MergedRanges(std::move(all));
            return std::string();
          })
      ->type_name("LIST")
      ->group(what);
  Checked(command,
          AddText(command, "--names", "names, comma-separated, any case: Ceres,Vesta", true),
          [&options](const std::string& list) {
            std::vector<std::string> names;
            for (std::string_view rest = list;;) {
              const auto comma = rest.find(',');
              names.emplace_back(Trim(rest.substr(0, comma)));
              if (names.back().empty()) return Quoted(list) + " holds an empty name";
              if (comma == std::string_view::npos) break;
              rest.remove_prefix(comma + 1);
            }
            options.names.insert(options.names.end(), names.begin(), names.end());
            return std::string();
          })
      ->type_name("LIST")
      ->group(what);
  AddPath(command, "--names-from", options.names_from,
          "names, one per line, from a regular file (a FIFO\n"
          "such as <(...) is refused); - reads standard input;\n"
          "none at all is a usage error")
      ->type_name("FILE")
      ->group(what);
  AddFlag(command, "--numbered-only", options.numbered_only, "only asteroids that have a number")
      ->group(what);
  AddParsed(
      command, "--brighter-than", options.brighter_than,
      [](std::string_view text) -> std::optional<double> {
        const auto h = WholeNumber<double>(text);
        if (!h || !std::isfinite(*h)) return std::nullopt;
        return h;
      },
      " is not an absolute magnitude such as 15.5",
      "only asteroids of absolute magnitude H or less\n"
      "(brighter): 15.5")
      ->type_name("H")
      ->group(what);

  const std::string bad = "Bad records and stale files";
  AddFlag(command, "--keep-going", options.keep_going,
          "skip records that cannot be converted and count\n"
          "them, instead of stopping at the first")
      ->group(bad);
  AddPath(command, "--rejects", options.rejects,
          "one line per skipped record: record number, asteroid\n"
          "number (if readable), reason, the raw line; tabs\n"
          "between them; a regular file",
          [](const std::string& path) {
            return path == "-" ? "give a file (standard output holds only the --json summary)" : "";
          })
      ->type_name("FILE")
      ->group(bad);
  AddFlag(command, "--prune", options.prune,
          "after a whole-database run, remove the ELM files of\n"
          "the folder that this run did not write: <digits>.elm\n"
          "of 163 bytes only; anything else is left and named")
      ->group(bad);

  DefineWritingOptions(command, options);

  const std::string report = "Reporting";
  AddFlag(command, "--dry-run", options.dry_run,
          "read, convert and count everything; write no ELM\n"
          "file, make no folder, prune nothing (the --rejects\n"
          "file, when given, is the one file written)")
      ->group(report);
  // A word that is none of the three is refused as CLI11 reads it, with
  // the form of the line: its check waits for nothing.
  AddText(command, "--progress",
          "auto (when standard error is a terminal), always\n"
          "or never")
      ->type_name("WHEN")
      ->check([&options](const std::string& word) {
        const std::optional<ProgressMode> mode = ProgressModeNamed(word);
        if (!mode) return Quoted(word) + " is not auto, always or never";
        options.progress = *mode;
        return std::string();
      })
      ->group(report);
  AddFlag(command, "--quiet", options.quiet,
          "no progress, and the summary only when the run did\n"
          "not end with status 0: silence means success")
      ->group(report);
  AddFlag(command, "--json", options.json, "the summary as one JSON object on standard output")
      ->group(report);
  command.app.set_help_flag("-h,--help", "print this help and exit")->group(report);
}

// A number of seconds from `low` up to a day.
std::function<std::optional<double>(std::string_view)> SecondsFrom(double low) {
  return [low](std::string_view text) -> std::optional<double> {
    const auto seconds = WholeNumber<double>(text);
    if (!seconds || !(*seconds >= low) || *seconds > 86400) return std::nullopt;
    return seconds;
  };
}

// "2G", "500M" or bytes: above 0, at most 2^50 bytes.
std::optional<std::int64_t> ParseSize(std::string_view text) {
  std::int64_t unit = 1;
  if (!text.empty() && (text.back() == 'M' || text.back() == 'G')) {
    unit = text.back() == 'M' ? std::int64_t{1} << 20 : std::int64_t{1} << 30;
    text.remove_suffix(1);
  }
  const auto count = WholeNumber<std::int64_t>(text);
  if (!count || *count < 1 || *count > (std::int64_t{1} << 50) / unit) return std::nullopt;
  return *count * unit;
}

void DefineUpdateOptions(Command& command, UpdateOptions& options) {
  DefineConvertOptions(command, options.convert);
  // Not shown, and refused when given.
  for (const ChoosingOption& choosing : kChoosingOptions) {
    if (!choosing.convert_only) continue;
    command.app.get_option(choosing.name)->group("");
    command.refused.emplace_back(choosing.name);
  }
  command.combination_fault = [&command, &options]() -> std::optional<std::string> {
    if (auto fault = ConvertCombinationFault(command.app, options.convert)) return fault;
    if (!options.convert.output) return "update needs --output, the ELM folder";
    return std::nullopt;
  };
  command.after_combinations = true;
  const std::string download = "Download";
  // An address that cannot be asked is the command line's mistake, named
  // before anything is made (its password never shown).
  Checked(command,
          command.app.add_option("--url", options.url,
                                 "where astorb.dat.gz comes from (http or https):\n"
                                 "the observatory's by default"),
          [](const std::string& url) {
            if (!url.starts_with("http://") && !url.starts_with("https://")) {
              return Quoted(ShownUrl(url)) + " is not an http:// or https:// address";
            }
            const std::string fault = UrlFault(url);
            return fault.empty() ? fault : Quoted(ShownUrl(url)) + " " + fault;
          })
      ->type_name("URL")
      ->group(download);
  AddPath(command, "--cache", options.cache,
          "the folder of the kept copy and its state\n"
          "(default: $XDG_CACHE_HOME/vantrel, ~/.cache/vantrel;\n"
          "%LOCALAPPDATA%\\Vantrel on Windows)")
      ->type_name("DIR")
      ->group(download);
  AddFlag(command, "--force", options.force,
          "convert even when this copy was converted into\n"
          "the ELM folder before")
      ->group(download);
  AddPath(command, "--ca-file", options.ca_file,
          "trust this certificate authority (PEM) instead of\n"
          "the system's certificate store")
      ->type_name("FILE")
      ->group(download);
  AddParsed(command, "--max-size", options.max_bytes, ParseSize,
            " is not a size such as 2G or 500M",
            "stop a download larger than this: bytes, or with\n"
            "M or G (default 2G)")
      ->type_name("SIZE")
      ->group(download);
  AddParsed(command, "--connect-timeout", options.connect_timeout_seconds, SecondsFrom(0.001),
            " is not a number of seconds above 0", "seconds to connect (default 30)")
      ->type_name("S")
      ->group(download);
  AddParsed(command, "--stall-timeout", options.stall_seconds, SecondsFrom(1),
            " is not a number of seconds above 0",
            "give up a transfer below 1 kB/s for this many\n"
            "seconds (default 60)")
      ->type_name("S")
      ->group(download);
  AddParsed(
      command, "--retries", options.retry.retries,
      [](std::string_view text) -> std::optional<int> {
        const auto retries = WholeNumber<std::uint32_t>(text);
        if (!retries || *retries > 10) return std::nullopt;
        return static_cast<int>(*retries);
      },
      " is not 0 to 10",
      "tries again after a reset, a timeout, or a 408,\n"
      "429, 500, 502, 503 or 504 answer (default 3, at\n"
      "most 10)")
      ->type_name("N")
      ->group(download);
  static_assert(kMostRetryWaitSeconds == 600, "the --retry-wait help states the longest wait");
  AddParsed(command, "--retry-wait", options.retry.first_wait_seconds, SecondsFrom(0),
            " is not a number of seconds",
            "seconds before the first retry (default 10),\n"
            "doubled for each next one up to 600; a server's\n"
            "Retry-After is waited instead, up to 600 too")
      ->type_name("S")
      ->group(download);
  AddParsed(command, "--max-time", options.max_seconds, SecondsFrom(1),
            " is not a number of seconds from 1 to 86400",
            "give up the download after this many seconds,\n"
            "every try and pause included (default 3600, at\n"
            "most 86400)")
      ->type_name("S")
      ->group(download);
}

CommandLine Ended(int status, std::string out, std::string err) {
  CommandLine result;
  result.action = CommandLine::Action::kEnd;
  result.status = status;
  result.out = std::move(out);
  result.err = std::move(err);
  return result;
}

// One line: "vantrel: <what>", with the way to the help that applies.
std::string UsageLine(std::string_view what, const std::string& command) {
  std::string line = "vantrel: ";
  line.append(what);
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line + " (see " + command + " --help)\n";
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
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + changed});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

// The one of `names` that `typed` was most likely meant to be, where a
// slip of a letter or two explains the difference; empty when none is that
// close. `letters` counts what was typed beyond any leading dashes: "-x" is
// one step from "-h" too, and a guess for so short a name is noise.
std::string NameMeant(std::string_view typed, std::size_t letters,
                      const std::vector<std::string>& names) {
  std::string meant;
  std::size_t nearest = std::numeric_limits<std::size_t>::max();
  for (const std::string& name : names) {
    const std::size_t distance = EditDistance(typed, name);
    if (distance < nearest) nearest = distance, meant = name;
  }
  return nearest <= 2 && 2 * nearest < letters ? meant : "";
}

std::string WithMeant(std::string text, const std::string& meant) {
  return meant.empty() ? text : text + "; did you mean " + meant + "?";
}

// "unknown option --databse; did you mean --database?" for the first
// argument that `app` left over and that is an option, or at the top level
// "unknown command updat; did you mean update?" for a word that names no
// command (then the options after it are the command's, not unknown ones);
// empty when nothing left over is either.
std::string UnknownArgumentText(const CLI::App& app) {
  for (const std::string& argument : app.remaining()) {
    if (argument.size() >= 2 && argument.front() == '-') {
      const std::string typed = argument.substr(0, argument.find('='));
      const std::size_t first_letter = typed.find_first_not_of('-');
      const std::size_t letters = first_letter == std::string::npos ? 0 : typed.size() - first_letter;
      std::vector<std::string> names;
      for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
      }
      return WithMeant("unknown option " + typed, NameMeant(typed, letters, names));
    }
    if (app.get_parent() == nullptr) {
      std::vector<std::string> names;
      for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
      return WithMeant("unknown command " + argument, NameMeant(argument, argument.size(), names));
    }
  }
  return "";
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  if (argc <= 1 || argv == nullptr) return {};

  CommandLine result;
  CLI::App app("", "vantrel");
  app.set_help_flag();  // the top level's help is written by hand below
  bool help = false, version = false;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.require_subcommand(0, 1);
  Command convert{*app.add_subcommand("convert", ConvertDescription()), {}, nullptr};
  convert.app.footer(ConvertFooter());
  DefineConvertOptions(convert, result.convert);
  CheckLineAtEnd(convert);
  Command update{*app.add_subcommand("update", std::string(kUpdateDescription)), {}, nullptr};
  update.app.footer(std::string(kUpdateFooter));
  DefineUpdateOptions(update, result.update);
  CheckLineAtEnd(update);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    if (update.app.parsed()) return Ended(kExitDone, update.app.help("vantrel"), "");
    return Ended(kExitDone, convert.app.help("vantrel"), "");
  } catch (const CLI::ParseError& error) {
    // --help wins, as with most tools: whatever else the line holds.
    if (app.count("--help") > 0) {
      return Ended(kExitDone, std::string(kHelpText) + std::string(HostHelp()), "");
    }
    const CLI::App& command = update.app.parsed()    ? update.app
                              : convert.app.parsed() ? convert.app
                                                     : app;
    const std::string unknown = UnknownArgumentText(command);
    const std::string what = unknown.empty() ? error.what() : unknown;
    return Ended(
        kExitUsage, "",
        UsageLine(what, command.get_parent() ? "vantrel " + command.get_name() : "vantrel"));
  }
  if (help) return Ended(kExitDone, std::string(kHelpText) + std::string(HostHelp()), "");
  if (version) {
    if (argc != 2) {
      return Ended(kExitUsage, "", UsageLine("--version goes alone", "vantrel"));
    }
    return Ended(kExitDone, std::string(kVersionText) + kArithmeticName + " arithmetic\n",
                 "");
  }
  if (update.app.parsed()) {
    result.action = CommandLine::Action::kUpdate;
  } else if (convert.app.parsed()) {
    result.action = CommandLine::Action::kConvert;
  }
  return result;
}
