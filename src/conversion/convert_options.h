// What `vantrel convert` is told: the options struct that the command line
// fills and RunConvert takes, and the readings of its range texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The workers of a conversion when --jobs is not given, measured on the
// development machine (the README's performance section): 8 read and
// compare old files nearly twice as fast as 4; into a fresh folder more
// than 2 gain little, since all files go into one folder.
inline constexpr int kDefaultJobs = 8;
// The most --jobs takes.
inline constexpr int kMostJobs = 64;
// The most records a database may hold unless --max-records says
// otherwise: well above the 1.5 million published today, and far below
// what a small gzip file of one record repeated can hold (19 MB of gzip
// is 16 million records, 64 GB of files).
inline constexpr std::uint64_t kDefaultMaxRecords = 10'000'000;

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
  std::optional<NumberRange> records;     // record numbers, as block mode counts
  std::vector<NumberRange> numbers;       // asteroid numbers, sorted, merged
  std::vector<std::string> names;         // as given, surrounding blanks removed
  std::optional<std::string> names_from;  // a host path, or "-"
  bool numbered_only = false;
  std::optional<double> brighter_than;  // absolute magnitude H at most this

  bool keep_going = false;
  std::optional<std::string> rejects;  // a host path
  bool prune = false;
  bool dry_run = false;
  // A file that holds the new line already but for its stamp is left as
  // it is (a regular 163-byte file with one link; anything else is
  // written as always).
  bool changed_only = false;
  // Workers that compute and write: 1 writes in record order as block mode
  // does; 0 takes kDefaultJobs (no more than the machine has).
  int jobs = 0;
  // A database of more records is refused before anything is written (a
  // file), or stopped at the first record beyond (a stream).
  std::uint64_t max_records = kDefaultMaxRecords;
  ProgressMode progress = ProgressMode::kAuto;
  bool quiet = false;
  bool json = false;

  // No selection and no filter: every record of the database.
  bool WholeDatabase() const;
  bool operator==(const ConvertOptions&) const = default;
};

// Sorted, with overlapping or adjacent ranges made one: {6-9, 1-5} -> {1-9}.
std::vector<NumberRange> MergedRanges(std::vector<NumberRange> ranges);

// "1-1000,4179" -> {1-1000, 4179-4179}: numbers and ranges from 1 up,
// sorted and merged; nullopt for anything else ("", "0", "5-3", "1,,2",
// "x", a number beyond 32 bits).
std::optional<std::vector<NumberRange>> ParseNumberList(std::string_view text);

// "A-B", "A-" (to the end of the database) or "A": record numbers from 1.
std::optional<NumberRange> ParseRecordRange(std::string_view text);
