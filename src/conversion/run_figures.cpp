// The texts of a run's figures, in whole numbers wherever a rounding could
// show: tenths and seconds are counted, never printed from a double.
#include "conversion/run_figures.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace {

// Builds the progress, rate, duration and size texts from small formatters that call one another.
// The row and the summary work in whole numbers through ScaleRounded and TenthsText, while the
// command-line and transfer lines compute in double and reach the clock form through
// ClockFromSeconds. Nothing is kept between calls, so they need no order. Each division by a time,
// a total or a count done is guarded first, and the guard also decides which phrase is left out.
constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

// "12.3" from 123 tenths.
std::string TenthsText(std::int64_t tenths) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%lld", static_cast<long long>(tenths / 10),
                static_cast<long long>(tenths % 10));
  return text;
}

// a * b / c rounded to nearest, in 128 bits: a million records times hours
// of microseconds passes 64 bits.
std::int64_t ScaleRounded(std::int64_t a, std::int64_t b, std::int64_t c) {
  // Adding c / 2 before the truncating division rounds a half up for values that are not negative:
  // 1250000 microseconds as tenths is (12500000 + 500000) / 1000000 = 13, "1.3 s". c must be above
  // 0.
  const __int128 product = static_cast<__int128>(a) * b;
  return static_cast<std::int64_t>((product + c / 2) / c);
}

}  // namespace

std::string ClockText(std::int64_t seconds) {
  char text[32];
  if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  }
  return text;
}

std::string DurationFromMicroseconds(std::int64_t microseconds) {
  if (microseconds < 0) microseconds = 0;
  if (microseconds < 60 * kMicrosecondsPerSecond) {
    return TenthsText(ScaleRounded(microseconds, 10, kMicrosecondsPerSecond)) + " s";
  }
  // Whole seconds are cut here, not rounded: 65900000 gives "1:05".
  return ClockText(microseconds / kMicrosecondsPerSecond);
}

std::string ClockFromSeconds(double seconds) {
  // The test against 0 also turns a NaN into 0, since that comparison is false, so llround never
  // sees one.
  return ClockText(std::llround(seconds > 0 ? seconds : 0));
}

std::string RateText(std::int64_t files, std::int64_t microseconds) {
  if (microseconds <= 0) return "";
  const std::int64_t tenths = ScaleRounded(files, 10 * kMicrosecondsPerSecond, microseconds);
  if (tenths < 1000) return TenthsText(tenths) + " files/s";
  // 1234 tenths become (1234 + 5) / 10 = 123.
  return std::to_string((tenths + 5) / 10) + " files/s";
}

std::string ProgressRow(std::int64_t done, std::int64_t total, std::int64_t files,
                        std::int64_t microseconds) {
  const std::string total_text = std::to_string(total);
  std::string done_text = std::to_string(done);
  if (done_text.size() < total_text.size()) {
    done_text.insert(0, total_text.size() - done_text.size(), ' ');
  }
  // Truncation keeps 999999 of 1000000 at 999 tenths, "99.9"; an empty run counts as complete and
  // avoids dividing by 0.
  const std::int64_t tenths =
      total > 0 ? static_cast<std::int64_t>(static_cast<__int128>(done) * 1000 / total) : 1000;
  std::string percent = TenthsText(tenths);
  // Five columns hold "100.0", so the text after the percentage does not shift as it grows.
  percent.insert(0, percent.size() < 5 ? 5 - percent.size() : 0, ' ');

  std::string text = done_text + " of " + total_text + " records  " + percent + " %";
  if (microseconds >= kMicrosecondsBeforeRate && done > 0) {
    text += "   " + RateText(files, microseconds);
    // The time left follows records done, not files, because a record passed over writes no file
    // yet takes its share of the time.
    const std::int64_t left = total > done ? total - done : 0;
    // Rounded up: "0:00 left" only once nothing is.
    const __int128 left_microseconds = static_cast<__int128>(left) * microseconds;
    // Adding the divisor less one rounds up: 3 done and 1 left after 2000000 microseconds is
    // (2000000 + 2999999) / 3000000 = 1, "0:01". The test for done above 0 keeps the divisor from
    // being 0.
    const std::int64_t left_seconds = static_cast<std::int64_t>(
        (left_microseconds + static_cast<__int128>(done) * kMicrosecondsPerSecond - 1) /
        (static_cast<__int128>(done) * kMicrosecondsPerSecond));
    text += "   " + ClockText(left_seconds) + " left";
  }
  return text;
}

std::string ProgressLine(std::uint64_t done, std::optional<std::uint64_t> total,
                         std::uint64_t files, double elapsed_seconds) {
  const double rate = elapsed_seconds > 0 ? static_cast<double>(files) / elapsed_seconds : 0;
  std::string text = std::to_string(done);
  if (total && *total > 0) {
    // The total can be an estimate that the run outgrows.
    const std::uint64_t percent = done >= *total ? 100 : done * 100 / *total;
    text += " of " + std::to_string(*total) + " records (" + std::to_string(percent) + "%)";
  } else {
    text += " records";
  }
  if (elapsed_seconds < static_cast<double>(kMicrosecondsBeforeRate) / 1e6) return text;
  char rate_text[48];
  // With no decimals there is no separator for the locale to change.
  std::snprintf(rate_text, sizeof rate_text, "%.0f", rate);
  text += std::string(", ") + rate_text + " files/s";
  if (total && done > 0) {
    // The subtraction is unsigned and would wrap to a huge number once done passes the total, so
    // that case gives 0. Otherwise 100 of 400 records in 10 seconds leaves 300 * 10 / 100 = 30,
    // "0:30".
    const double left = done >= *total ? 0
                                       : static_cast<double>(*total - done) * elapsed_seconds /
                                             static_cast<double>(done);
    text += ", " + ClockFromSeconds(left) + " left";
  }
  return text;
}

std::string PointText(double value, int decimals) {
  char text[512];  // the largest double, without an exponent
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // Reached when the digits do not fit in the buffer, as with a very large count of decimals.
  if (error != std::errc()) return "0";
  // to_chars writes no terminating null, so the end pointer sets the length.
  return std::string(text, end);
}

std::string MegabytesText(double bytes) {
  const bool kilo = bytes < 1e6;
  return PointText(bytes / (kilo ? 1e3 : 1e6), 1) + (kilo ? " kB" : " MB");
}

std::string SecondsText(double seconds) {
  // printf's %g, but in the C locale whatever the program's is.
  char text[32];
  // The error is not looked at because six significant digits with sign and exponent fit well
  // within 32 characters.
  const auto end =
      std::to_chars(text, text + sizeof text, seconds, std::chars_format::general, 6).ptr;
  return std::string(text, end) + (seconds == 1 ? " second" : " seconds");
}

std::string TransferProgressLine(std::int64_t done, std::optional<std::int64_t> total,
                                 std::int64_t received, double seconds) {
  // The rate uses only this run's bytes, as done may include bytes that were there before: with 40
  // of 100 MB there and 20 MB received in 10 seconds, 60 MB at 2 MB/s leaves "0:30".
  const double rate = seconds > 0 ? static_cast<double>(received) / seconds : 0;
  // A length of 0 says nothing of a file that is coming.
  const bool known = total && *total > 0;
  std::string text = MegabytesText(static_cast<double>(done));
  if (known) {
    text += " of " + MegabytesText(static_cast<double>(*total)) + " (" +
            std::to_string(done * 100 / *total) + "%)";
  }
  text += ", " + MegabytesText(rate) + "/s";
  if (known && rate > 0) {
    // Should done exceed the length, the negative time becomes "0:00" in ClockFromSeconds.
    text += ", " + ClockFromSeconds(static_cast<double>(*total - done) / rate) + " left";
  }
  return text;
}

std::string SummaryText(std::int64_t files, std::int64_t microseconds, std::string_view ending) {
  std::string text = std::to_string(files) + (files == 1 ? " file" : " files") + " written in " +
                     DurationFromMicroseconds(microseconds) + ", ";
  // Three files in 1200000 microseconds give 25 tenths, "2.5 files/s"; a shorter run than the
  // threshold leaves the phrase and its comma out.
  const std::string rate =
      microseconds >= kMicrosecondsBeforeRate ? RateText(files, microseconds) : "";
  if (!rate.empty()) text += rate + ", ";
  text += ending;
  return text;
}
