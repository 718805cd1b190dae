// The command line: `vantrel` alone starts the interactive program,
// `--help` and `--version` answer and end, `vantrel convert [options]` runs
// a conversion without questions. Parsing is pure: the texts to print and
// the exit status come back to main(), which writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Exit statuses of `vantrel convert`: the BSD sysexits values where one
// fits, so that cron wrappers read them as they read other tools'.
inline constexpr int kExitDone = 0;
// The run went to its end, but --keep-going skipped records that could not
// be converted.
inline constexpr int kExitRejected = 2;
inline constexpr int kExitUsage = 64;       // EX_USAGE
inline constexpr int kExitBadData = 65;     // EX_DATAERR: malformed database, bad record
inline constexpr int kExitNoInput = 66;     // EX_NOINPUT: database missing or unreadable
inline constexpr int kExitSoftware = 70;    // EX_SOFTWARE: a failure nothing explains
inline constexpr int kExitCannotCreate = 73;  // EX_CANTCREAT: the output folder
inline constexpr int kExitIoError = 74;     // EX_IOERR: writing failed
// 128 + n after signal n, as a shell reports a command it stopped.
inline constexpr int kExitSignalBase = 128;

// The workers of a conversion when --jobs is not given, measured on the
// development machine (the README's performance section): 8 read and
// compare old files nearly twice as fast as 4; into a fresh folder more
// than 2 gain little, since all files go into one folder.
inline constexpr int kDefaultJobs = 8;
// The most --jobs takes.
inline constexpr int kMostJobs = 64;

// Inclusive; first >= 1, first <= last.
struct NumberRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool operator==(const NumberRange&) const = default;
};

enum class ProgressMode : std::uint8_t { kAuto, kAlways, kNever };

// Everything `vantrel convert` was told, checked: every value parsed, no
// combination left that contradicts itself.
struct ConvertOptions {
  std::optional<std::string> database;  // a host path, or "-" for standard input
  std::optional<std::string> output;    // the ELM folder, a host path
  bool make_output = false;             // --mkdir

  // What to convert; all empty is every record.
  std::optional<NumberRange> records;   // record numbers, as block mode counts
  std::vector<NumberRange> numbers;     // asteroid numbers, sorted, merged
  std::vector<std::string> names;       // as given, surrounding blanks removed
  std::optional<std::string> names_from;  // a host path, or "-"
  bool numbered_only = false;
  std::optional<double> brighter_than;  // absolute magnitude H at most this

  bool keep_going = false;
  std::optional<std::string> rejects;   // a host path
  bool prune = false;
  bool dry_run = false;
  // A file that holds the new line already but for its stamp is left as
  // it is (a regular 163-byte file with one link; anything else is
  // written as always).
  bool changed_only = false;
  // Workers that compute and write: 1 writes in record order as block mode
  // does; 0 takes kDefaultJobs (no more than the machine has).
  int jobs = 0;
  ProgressMode progress = ProgressMode::kAuto;
  bool quiet = false;
  bool json = false;

  // No selection and no filter: every record of the database.
  bool WholeDatabase() const;
  bool operator==(const ConvertOptions&) const = default;
};

// `vantrel update`: the day's astorb.dat.gz fetched into a cache folder,
// checked, then converted as `vantrel convert` would from the kept copy.
// By default the observatory's daily file.
inline constexpr const char* kDefaultAstorbUrl = "https://ftp.lowell.edu/pub/elgb/astorb.dat.gz";

// The download itself failed: 75 for what may pass (no connection, a reset,
// a timeout, a 5xx answer, another update running), 69 for what will not
// (404, 403, an answer that is not gzip, a certificate refused).
inline constexpr int kExitUnavailable = 69;  // EX_UNAVAILABLE
inline constexpr int kExitTryLater = 75;     // EX_TEMPFAIL

struct UpdateOptions {
  std::string url = kDefaultAstorbUrl;
  std::optional<std::string> cache;  // a host path; the platform's cache folder when unset
  std::optional<std::string> ca_file;
  bool force = false;  // convert even when this copy was converted into the folder
  std::int64_t max_bytes = std::int64_t{2} << 30;
  double connect_timeout_seconds = 30;
  double stall_seconds = 60;  // below 1 kB/s this long: given up
  int retries = 3;
  double retry_wait_seconds = 10;  // the first pause; each next one doubles
  // The conversion; its database is the kept copy.
  ConvertOptions convert;
  bool operator==(const UpdateOptions&) const = default;
};

struct CommandLine {
  enum class Action : std::uint8_t {
    kInteractive,  // no arguments
    kEnd,          // help, version or a usage error: print and exit
    kConvert,
    kUpdate,
  };
  Action action = Action::kInteractive;
  int status = 0;     // for kEnd
  std::string out;    // for standard output (help, version)
  std::string err;    // for standard error (one "vantrel: ..." line)
  ConvertOptions convert;
  UpdateOptions update;  // for kUpdate
};

// argv as main() receives it. Every usage error is one line "vantrel: ..."
// in `err` with status 64: an unknown option or argument, a missing or
// malformed value, two options that cannot go together.
//   {"vantrel"} -> kInteractive
//   {"vantrel", "--version"} -> kEnd, 0, "vantrel 3d (3.4.0)\n"
//   {"vantrel", "convert", "--numbers", "1-3,7"} -> kConvert, numbers {1-3, 7-7}
//   {"vantrel", "convert", "--records", "9-2"} -> kEnd, 64
CommandLine ParseCommandLine(int argc, const char* const* argv);

// "1-1000,4179" -> {1-1000, 4179-4179}: numbers and ranges from 1 up,
// sorted and merged; nullopt for anything else ("", "0", "5-3", "1,,2",
// "x", a number beyond 32 bits).
std::optional<std::vector<NumberRange>> ParseNumberList(std::string_view text);

// "A-B", "A-" (to the end of the database) or "A": record numbers from 1.
std::optional<NumberRange> ParseRecordRange(std::string_view text);

// Writes `text` to standard output or error; false (with errno set) when it
// could not be written whole, for a status that does not take silence for
// an answer.
bool WriteStandardOutput(std::string_view text);
void WriteStandardError(std::string_view text);
