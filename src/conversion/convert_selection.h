// Which records a `vantrel convert` run converts: lists of asteroid
// numbers and names, and the filters, as a pure predicate over a parsed
// record. The range of record numbers is where the run starts and ends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/convert_options.h"
#include "conversion/database.h"

struct RecordSelection {
  // A record in either list is taken; both empty takes every record.
  std::vector<NumberRange> numbers;  // sorted, merged
  std::vector<NameKey> names;        // sorted, no repeats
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

// True when the selection takes every record.
bool SelectsAll(const RecordSelection& selection);

// The names of a --names-from file: one per line (LF or CR LF), surrounding
// blanks removed, empty lines skipped.
std::vector<std::string> NamesFromText(std::string_view text);
