// The selection predicate. Names are folded by MakeNameKey, as the
// interactive search folds them, so that a name found there is found here.
#include "conversion/convert_selection.h"

#include <algorithm>
#include <limits>

#include "textconv/text_ops.h"

namespace {

// The range that holds `number`, or ranges.end(). The first range that
// ends at or after the number is the only one that can hold it.
std::vector<NumberRange>::const_iterator RangeOf(const std::vector<NumberRange>& ranges,
                                                 double number) {
  // The search needs ranges sorted and disjoint, as the selection keeps them. With {1-3, 7-9}, 5
  // lands on 7-9, whose first is above 5, so the result is end().
  const auto found = std::lower_bound(
      ranges.begin(), ranges.end(), number,
      [](const NumberRange& range, double value) { return range.last < value; });
  return found != ranges.end() && found->first <= number ? found : ranges.end();
}

bool InRanges(const std::vector<NumberRange>& ranges, double number) {
  return RangeOf(ranges, number) != ranges.end();
}

std::string RangeText(const NumberRange& range) {
  if (range.first == range.last) return std::to_string(range.first);
  // An upper end at the 32-bit maximum stands for an open range and is told as "700000-". Equal
  // ends are tested before this, so a single number keeps its plain form.
  if (range.last == std::numeric_limits<std::uint32_t>::max()) {
    return std::to_string(range.first) + "-";
  }
  return std::to_string(range.first) + "-" + std::to_string(range.last);
}

}  // namespace

RecordSelection MakeSelection(const ConvertOptions& options,
                              const std::vector<std::string>& more_names) {
  RecordSelection selection;
  selection.numbers = options.numbers;
  // Each key with the spelling it was first given, to name it back.
  std::vector<std::pair<NameKey, std::string>> named;
  // The options' names go in ahead of the others, so when both lists hold the same key the
  // options' spelling is the one kept.
  for (const auto* list : {&options.names, &more_names}) {
    for (const std::string& name : *list) named.emplace_back(MakeNameKey(name), name);
  }
  // The sort must be stable: unique keeps the first of equal keys, which is then the first
  // spelling given.
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  named.erase(std::unique(named.begin(), named.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              named.end());
  // Both lists grow together, so that one index serves a key and its text; Unmatched relies on
  // this.
  for (auto& [key, text] : named) {
    selection.names.push_back(key);
    selection.name_texts.push_back(std::move(text));
  }
  selection.numbered_only = options.numbered_only;
  selection.brighter_than = options.brighter_than;
  return selection;
}

// The limit is tested for being present, not for its value: a limit of 0 still filters.
bool SelectsAll(const RecordSelection& selection) {
  return selection.numbers.empty() && selection.names.empty() && !selection.numbered_only &&
         !selection.brighter_than;
}

bool IsSelected(const RecordSelection& selection, const AsteroidRecord& record) {
  const double number = record.AsteroidNumber;
  // The two lists widen each other, while the filters below narrow the result: a listed record can
  // still be refused by them.
  if (!selection.numbers.empty() || !selection.names.empty()) {
    const bool by_number = number >= 1 && InRanges(selection.numbers, number);
    const bool by_name =
        !selection.names.empty() &&
        std::binary_search(selection.names.begin(), selection.names.end(),
                           MakeNameKey(record.AsteroidName.view()));
    if (!by_number && !by_name) return false;
  }
  if (selection.numbered_only && !(number >= 1)) return false;
  // Written as a negated "at most", so that a magnitude that is not a number is left out.
  if (selection.brighter_than && !(record.AbsMagnitude <= *selection.brighter_than)) {
    return false;
  }
  return true;
}

// The flags start false and are indexed like the selection's lists. The selection is held by
// reference, so it must outlive this object and keep its lists unchanged.
SelectionMatches::SelectionMatches(const RecordSelection& selection)
    : selection_(selection),
      names_(std::make_unique<std::atomic<bool>[]>(selection.names.size())),
      numbers_(std::make_unique<std::atomic<bool>[]>(selection.numbers.size())) {}

// Both lists are looked at, so one record can mark a range and a name. Relaxed stores are enough
// because a flag only goes from false to true and guards no other data.
void SelectionMatches::Note(const AsteroidRecord& record) {
  const double number = record.AsteroidNumber;
  if (number >= 1) {
    const auto range = RangeOf(selection_.numbers, number);
    if (range != selection_.numbers.end()) {
      numbers_[static_cast<std::size_t>(range - selection_.numbers.begin())].store(
          true, std::memory_order_relaxed);
    }
  }
  if (selection_.names.empty()) return;
  const NameKey key = MakeNameKey(record.AsteroidName.view());
  const auto name = std::lower_bound(selection_.names.begin(), selection_.names.end(), key);
  if (name != selection_.names.end() && *name == key) {
    names_[static_cast<std::size_t>(name - selection_.names.begin())].store(
        true, std::memory_order_relaxed);
  }
}

// The answer is final only once the workers calling Note have finished and been joined.
std::vector<std::string> SelectionMatches::Unmatched() const {
  std::vector<std::string> unmatched;
  for (std::size_t i = 0; i < selection_.names.size(); ++i) {
    if (!names_[i].load(std::memory_order_relaxed)) unmatched.push_back(selection_.name_texts[i]);
  }
  for (std::size_t i = 0; i < selection_.numbers.size(); ++i) {
    if (!numbers_[i].load(std::memory_order_relaxed)) {
      unmatched.push_back(RangeText(selection_.numbers[i]));
    }
  }
  return unmatched;
}

std::vector<std::string> NamesFromText(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The CR goes before the blanks, since Trim is given only space and tab: "Ceres \r" gives
    // "Ceres".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line, " \t");
    if (!line.empty()) names.emplace_back(line);
    // A last line without LF ends here; npos + 1 would wrap to 0, remove nothing and loop forever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return names;
}
