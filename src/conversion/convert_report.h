// What `vantrel convert` tells: the summary (one line for people, one JSON
// object for scripts), the rejects file's lines and the progress line. The
// texts are pure; ProgressPrinter decides once how a terminal is drawn on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A file that more than one record of the run named ("5.elm", records 5
// and 2005): it holds the last one's line. The first few records.
struct SharedFileNote {
  std::string file;
  std::vector<std::uint64_t> records;
  std::uint64_t record_count = 0;  // all of them
  bool operator==(const SharedFileNote&) const = default;
};

// The counts of one run, and how it ended.
struct ConvertSummary {
  std::uint64_t records = 0;    // records read from the database
  std::uint64_t converted = 0;  // ELM lines built (and written, unless a dry run)
  std::uint64_t written = 0;    // ELM files written
  // ELM files left as they were (--changed-only); in a dry run, those that
  // would be left: converted - unchanged would change.
  std::uint64_t unchanged = 0;
  bool changed_only = false;
  std::uint64_t filtered = 0;   // records the selection left out
  std::uint64_t rejected = 0;   // bad records skipped under --keep-going
  std::uint64_t pruned = 0;     // stale ELM files removed (counted only, in a dry run)
  // Entries that looked like stale ELM files but were left: "12.ELM (52
  // bytes)", "13.elm (a link)". `left_alone_count` counts them all; the
  // names hold the first few.
  std::vector<std::string> left_alone;
  std::uint64_t left_alone_count = 0;
  std::string prune_note;  // why --prune did nothing, when it did not run
  double elapsed_seconds = 0;
  bool dry_run = false;
  // A run of several workers that stopped with files out of order: every
  // record up to `done_to` is done (none when it is empty), and
  // `written_after` files of later records were written too.
  bool out_of_order = false;
  std::optional<std::uint64_t> done_to;
  std::uint64_t written_after = 0;
  // Files that more than one record named (the naming rule, not an
  // error): the first few, how many files, and how many records named them.
  std::vector<SharedFileNote> shared_files;
  std::uint64_t shared_file_count = 0;
  std::uint64_t shared_records = 0;
  // The --names and --numbers entries that no record matched.
  std::vector<std::string> not_found;
  int signal = 0;     // the signal that stopped the run, 0 for none
  std::string error;  // the message of the failure that stopped it, if any
  int status = 0;     // the exit status
};

// Files (or, in a dry run, lines) per second; 0 before any time has passed.
double FilesPerSecond(const ConvertSummary& summary);

// One line for standard error:
// "vantrel: 1000 written, 3 skipped by filter, 1 rejected, 2 pruned; 1004
// records in 2.5 s (400 files/s)" (no rate for a run of less than a
// second), then what ended it early, a dry run, and the entries --prune
// left alone. With --changed-only "12 written, 988 unchanged, ..." ("dry
// run: 1000 converted, 12 would change, 988 unchanged, ..."); after a stop
// out of order "...(400 files/s); done to record 650, and 37 files written
// after it; interrupted by SIGTERM". Files that several records named
// come after the rate: "...; 2 records wrote a file another record of this
// run wrote: 5.elm (records 5, 2005)", the first three files, each with
// its first three records, and how many more.
std::string SummaryLine(const ConvertSummary& summary);

// The --names and --numbers entries no record matched, as one line for
// standard error: "vantrel: no record matched: Plutoxx, 99999".
std::string NotFoundLine(const ConvertSummary& summary);

// The same as one JSON object on one line, for standard output. Every key
// is always present; texts are escaped, bytes that are not UTF-8 as \u00XX.
std::string SummaryJson(const ConvertSummary& summary);
// Its members alone, without the braces and the line end: "\"status\":0,
// ...,\"not_found\":[]", for an object that adds its own after them.
std::string SummaryJsonMembers(const ConvertSummary& summary);

// JSON string literal of `text`, quotes included.
std::string JsonString(std::string_view text);
// JsonString, or null for an empty text.
std::string JsonTextOrNull(std::string_view text);
// A number with at most `decimals` places, no exponent and a point in
// every locale, as JSON takes it: (2.5, 3) -> "2.500"; "0" for what is not
// finite.
std::string JsonNumber(double value, int decimals);

// A line of the rejects file: record number, asteroid number (empty when it
// does not read), reason and the raw record, tab-separated, LF at the end.
// The raw record keeps its bytes but loses the zero fill of a short read.
//   RejectLine(12, 433, "semimajor axis is 0", "   433 Eros ...")
//     -> "12\t433\tsemimajor axis is 0\t   433 Eros ...\n"
std::string RejectLine(std::uint64_t record_number, std::optional<float> asteroid_number,
                       std::string_view reason, std::string_view raw);

// Where the progress goes: one line overwritten in place on a smart
// terminal (a tty whose TERM is not "dumb"), elided to its width; plain
// lines otherwise. Redrawn at most every `period` seconds of the clock
// handed to Update, never per record.
class ProgressPrinter {
 public:
  using Sink = std::function<void(std::string_view)>;
  ProgressPrinter(Sink sink, bool smart, int width, double period);

  // Draws `text` when the period has passed since the last drawing (or
  // nothing was drawn yet); `make` is called only then.
  void Update(double now, const std::function<std::string()>& make);
  // Wipes the line on a smart terminal, so that the next line starts in
  // column 1 of an empty row. Nothing when nothing is drawn.
  void Clear();

 private:
  Sink sink_;
  bool smart_;
  int width_;
  double period_;
  std::optional<double> last_;
  bool drawn_ = false;
};

