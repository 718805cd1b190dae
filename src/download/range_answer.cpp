// The checks of a 206 against its request, so that no byte of another
// file, of another version of it, or of another stretch of it is ever
// appended to a part.
#include "download/range_answer.h"

#include <algorithm>

#include "textconv/whole_number.h"

namespace {

// Leading decimal digits of `text`, taken off it; nothing when there are
// none or more than 18: 2^63 > 2 x 10^18, so the length of a range of two
// such numbers is an int64_t too.
std::optional<std::int64_t> TakeNumber(std::string_view& text) {
  const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
  if (digits > 18) return std::nullopt;
  const auto value = WholeNumber<std::int64_t>(text.substr(0, digits));
  if (value) text.remove_prefix(digits);
  return value;
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::string_view text) {
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  ContentRange range;
  const auto first = TakeNumber(text);
  if (!first || !text.starts_with('-')) return std::nullopt;
  text.remove_prefix(1);
  const auto last = TakeNumber(text);
  if (!last || !text.starts_with('/')) return std::nullopt;
  text.remove_prefix(1);
  range.first = *first;
  range.last = *last;
  if (text == "*") {
    range.total = -1;
  } else {
    const auto total = TakeNumber(text);
    if (!total || !text.empty()) return std::nullopt;
    range.total = *total;
  }
  if (range.last < range.first || (range.total >= 0 && range.last >= range.total)) {
    return std::nullopt;
  }
  return range;
}

std::string RangeAnswerFault(const HttpRequest& request, const HttpHead& head) {
  if (!request.range_from) return "not the range asked for (the whole file)";
  const std::string asked = "not the range asked for (bytes " +
                            std::to_string(*request.range_from) + " to the end)";
  const std::optional<ContentRange> range = ParseContentRange(head.content_range);
  // Without the whole length, "to the end" cannot be told from a piece.
  if (!range || range->total < 0) return asked;
  if (range->first != *request.range_from || range->last != range->total - 1) return asked;
  if (head.content_length && *head.content_length != range->last - range->first + 1) {
    return "with a Content-Length of " + std::to_string(*head.content_length) + " bytes for it";
  }
  if (!request.if_range.empty()) {
    // An ETag is quoted (W/ never goes into If-Range); anything else is a date.
    const bool etag = request.if_range.starts_with('"');
    const std::string& answered = etag ? head.etag : head.last_modified;
    if (answered != request.if_range) {
      return etag ? "of another version of the file (another ETag)"
                  : "of another version of the file (another Last-Modified)";
    }
  }
  return "";
}
