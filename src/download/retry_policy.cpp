// The waits between tries, and the two forms of Retry-After.
#include "download/retry_policy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "textconv/date_time.h"
#include "textconv/whole_number.h"

namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number of a few digits that AllDigits found.
int NumberOf(std::string_view digits) { return WholeNumber<int>(digits).value_or(0); }

// Names compared as the grammar spells them, in any case.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

// 1 to 12 for "Jan" to "Dec"; 0 for anything else.
int MonthOf(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (SameName(name, kMonths[i])) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool IsWeekday(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu",
                                                            "Fri", "Sat", "Sun"};
  static constexpr std::array<std::string_view, 7> kLongDays = {
      "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  for (std::size_t i = 0; i < kDays.size(); ++i) {
    if (SameName(name, kDays[i]) || SameName(name, kLongDays[i])) return true;
  }
  return false;
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find_first_of(" ,-", at);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    if (stop > at) words.push_back(text.substr(at, stop - at));
    at = stop + 1;
  }
  return words;
}

}  // namespace

double RetryWait(const RetryPolicy& policy, int retry, std::optional<double> asked) {
  const double most = std::max(policy.most_wait_seconds, policy.first_wait_seconds);
  const double wait = asked ? *asked : policy.first_wait_seconds * std::pow(2.0, retry);
  return std::min(wait, most);
}

std::optional<double> RetryAfterSeconds(std::string_view retry_after, std::string_view date) {
  if (AllDigits(retry_after)) {
    // Held at 10^12 seconds, far beyond any cap (exact up to there), and
    // so are digits too many for a double.
    return std::min(WholeNumber<double>(retry_after).value_or(1e12), 1e12);
  }
  const std::optional<std::int64_t> until = HttpDateSeconds(retry_after);
  const std::optional<std::int64_t> now = HttpDateSeconds(date);
  if (!until || !now) return std::nullopt;
  return static_cast<double>(std::max<std::int64_t>(0, *until - *now));
}

std::optional<std::int64_t> HttpDateSeconds(std::string_view text) {
  std::vector<std::string_view> words = Words(text);
  if (!words.empty() && IsWeekday(words.front())) words.erase(words.begin());
  int day = 0, month = 0, year = -1, hour = -1, minute = 0, second = 0;
  bool zone = false;
  for (const std::string_view word : words) {
    if (AllDigits(word) && day == 0 && word.size() <= 2) {
      day = NumberOf(word);
      if (day == 0) return std::nullopt;
    } else if (AllDigits(word) && day != 0 && year < 0 && (word.size() == 2 || word.size() == 4)) {
      year = NumberOf(word);
      if (word.size() == 2) year += year >= 70 ? 1900 : 2000;
    } else if (word.size() == 8 && word[2] == ':' && word[5] == ':' && hour < 0 &&
               AllDigits(word.substr(0, 2)) && AllDigits(word.substr(3, 2)) &&
               AllDigits(word.substr(6, 2))) {
      hour = NumberOf(word.substr(0, 2));
      minute = NumberOf(word.substr(3, 2));
      second = NumberOf(word.substr(6, 2));
    } else if (month == 0 && MonthOf(word) != 0) {
      month = MonthOf(word);
    } else if (!zone && word == "GMT") {
      zone = true;
    } else {
      return std::nullopt;
    }
  }
  if (day == 0 || month == 0 || year < 0 || hour < 0) return std::nullopt;
  // 60: a leap second, as the grammar allows.
  if (day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}
