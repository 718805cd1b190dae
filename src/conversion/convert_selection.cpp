// The selection predicate. Names are folded by MakeNameKey, as the
// interactive search folds them, so that a name found there is found here.
#include "conversion/convert_selection.h"

#include <algorithm>

#include "textconv/text_ops.h"

namespace {

bool InRanges(const std::vector<NumberRange>& ranges, double number) {
  // The first range that ends at or after the number is the only one that
  // can hold it.
  const auto found = std::lower_bound(
      ranges.begin(), ranges.end(), number,
      [](const NumberRange& range, double value) { return range.last < value; });
  return found != ranges.end() && found->first <= number;
}

}  // namespace

RecordSelection MakeSelection(const ConvertOptions& options,
                              const std::vector<std::string>& more_names) {
  RecordSelection selection;
  selection.numbers = options.numbers;
  for (const auto* list : {&options.names, &more_names}) {
    for (const std::string& name : *list) selection.names.push_back(MakeNameKey(name));
  }
  std::sort(selection.names.begin(), selection.names.end());
  selection.names.erase(std::unique(selection.names.begin(), selection.names.end()),
                        selection.names.end());
  selection.numbered_only = options.numbered_only;
  selection.brighter_than = options.brighter_than;
  return selection;
}

bool SelectsAll(const RecordSelection& selection) {
  return selection.numbers.empty() && selection.names.empty() && !selection.numbered_only &&
         !selection.brighter_than;
}

bool IsSelected(const RecordSelection& selection, const AsteroidRecord& record) {
  const double number = record.AsteroidNumber;
  if (!selection.numbers.empty() || !selection.names.empty()) {
    const bool by_number = number >= 1 && InRanges(selection.numbers, number);
    const bool by_name =
        !selection.names.empty() &&
        std::binary_search(selection.names.begin(), selection.names.end(),
                           MakeNameKey(record.AsteroidName.view()));
    if (!by_number && !by_name) return false;
  }
  if (selection.numbered_only && !(number >= 1)) return false;
  if (selection.brighter_than && !(record.AbsMagnitude <= *selection.brighter_than)) {
    return false;
  }
  return true;
}

std::vector<std::string> NamesFromText(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line, " \t");
    if (!line.empty()) names.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return names;
}
