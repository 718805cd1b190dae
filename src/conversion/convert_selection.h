// Which records a `vantrel convert` run converts: lists of asteroid
// numbers and names, and the filters, as a pure predicate over a parsed
// record. The range of record numbers is where the run starts and ends.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/convert_options.h"
#include "conversion/database.h"

struct RecordSelection {
  // A record in either list is taken; both empty takes every record.
  std::vector<NumberRange> numbers;  // sorted, merged
  std::vector<NameKey> names;        // sorted, no repeats
  std::vector<std::string> name_texts;  // names[i] as first given
  bool numbered_only = false;
  std::optional<double> brighter_than;
};

// The options' selection, with the names read from --names-from added.
RecordSelection MakeSelection(const ConvertOptions& options,
                              const std::vector<std::string>& more_names);

// True when the record is to be converted: its number (AsteroidNumber 1
// and up) or its name is listed, when lists are given; it is numbered, with --numbered-only; its absolute
// magnitude is at most the limit, with --brighter-than.
//   names {"CERES"}: "Ceres" + 13 blanks -> true; "Cere" + 14 blanks -> false
//   numbers {1-3}: AsteroidNumber 2 -> true; 0 (unnumbered) -> false
bool IsSelected(const RecordSelection& selection, const AsteroidRecord& record);

// Which listed names and number ranges some record of the run matched,
// whatever the other filters then said of it: a name asked for that is not
// in the database must be told, a bright limit that passed it over need
// not. Noted from every worker at once, so each flag is atomic.
class SelectionMatches {
 public:
  explicit SelectionMatches(const RecordSelection& selection);
  // The record matched these entries of the lists, if any.
  void Note(const AsteroidRecord& record);
  // The entries no record matched: names as first given (in the order of
  // their keys), then ranges ("99999", "5-9", "700000-"); a range counts as
  // matched when any number in it is.
  //   {"Plutoxx", "Ceres"} + {99999}, only Ceres read -> {"Plutoxx", "99999"}
  std::vector<std::string> Unmatched() const;

 private:
  const RecordSelection& selection_;
  std::unique_ptr<std::atomic<bool>[]> names_;
  std::unique_ptr<std::atomic<bool>[]> numbers_;
};

// True when the selection takes every record.
bool SelectsAll(const RecordSelection& selection);

// The names of a --names-from file: one per line (LF or CR LF), surrounding
// blanks removed, empty lines skipped.
std::vector<std::string> NamesFromText(std::string_view text);
