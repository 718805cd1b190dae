// The range texts of --numbers and --records, read into ranges.
#include "conversion/convert_options.h"

#include <algorithm>
#include <limits>

#include "textconv/whole_number.h"

namespace {

// "A-B" or "A"; `open_end` also takes "A-".
std::optional<NumberRange> ParseRange(std::string_view text, bool open_end) {
  const auto dash = text.find('-');
  // Without a dash, `dash` is npos and substr takes the whole text, so "7" becomes 7-7 below.
  const std::optional<std::uint32_t> first = WholeNumber<std::uint32_t>(text.substr(0, dash));
  if (!first || *first < 1) return std::nullopt;
  if (dash == std::string_view::npos) return NumberRange{*first, *first};
  const std::string_view rest = text.substr(dash + 1);
  // "12-" gets the largest 32-bit value as its end, which Convert takes as no upper limit.
  if (rest.empty() && open_end) {
    return NumberRange{*first, std::numeric_limits<std::uint32_t>::max()};
  }
  const std::optional<std::uint32_t> last = WholeNumber<std::uint32_t>(rest);
  // A backward range such as "9-3" is refused, not swapped; "7-7" passes.
  if (!last || *last < *first) return std::nullopt;
  return NumberRange{*first, *last};
}

}  // namespace

std::vector<NumberRange> MergedRanges(std::vector<NumberRange> ranges) {
  // Once sorted by `first`, a range can only touch the last one merged, so one pass is enough.
  std::sort(ranges.begin(), ranges.end(),
            [](const NumberRange& a, const NumberRange& b) { return a.first < b.first; });
  std::vector<NumberRange> merged;
  for (const NumberRange& range : ranges) {
    // The + 1 joins neighbours too: 1-5 and 6-9 become 1-9. In 64 bits it can't wrap to 0 when
    // `last` is 4294967295.
    if (!merged.empty() && std::uint64_t{range.first} <= std::uint64_t{merged.back().last} + 1) {
      // The max keeps 1-9 whole when 3-4 lies inside it.
      merged.back().last = std::max(merged.back().last, range.last);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

bool ConvertOptions::WholeDatabase() const {
  return !records && numbers.empty() && names.empty() && !names_from && !numbered_only &&
         !brighter_than;
}

std::optional<std::vector<NumberRange>> ParseNumberList(std::string_view text) {
  std::vector<NumberRange> ranges;
  for (;;) {
    const auto comma = text.find(',');
    // One bad item, an open "5-" included, refuses the whole list.
    const std::optional<NumberRange> range = ParseRange(text.substr(0, comma), false);
    if (!range) return std::nullopt;
    ranges.push_back(*range);
    // Leaves before the + 1 below, which would wrap npos to 0 and read the same item forever.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return MergedRanges(std::move(ranges));
}

std::optional<NumberRange> ParseRecordRange(std::string_view text) {
  return ParseRange(text, true);
}
