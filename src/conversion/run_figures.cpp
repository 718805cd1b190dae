// The texts of a run's figures, in whole numbers wherever a rounding could
// show: tenths and seconds are counted, never printed from a double.
#include "conversion/run_figures.h"

#include <cstdio>

namespace {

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

std::string DurationText(std::int64_t microseconds) {
  if (microseconds < 0) microseconds = 0;
  if (microseconds < 60 * kMicrosecondsPerSecond) {
    return TenthsText(ScaleRounded(microseconds, 10, kMicrosecondsPerSecond)) + " s";
  }
  return ClockText(microseconds / kMicrosecondsPerSecond);
}

std::string RateText(std::int64_t files, std::int64_t microseconds) {
  if (microseconds <= 0) return "";
  const std::int64_t tenths = ScaleRounded(files, 10 * kMicrosecondsPerSecond, microseconds);
  if (tenths < 1000) return TenthsText(tenths) + " files/s";
  return std::to_string((tenths + 5) / 10) + " files/s";
}

std::string ProgressText(std::int64_t done, std::int64_t total, std::int64_t files,
                         std::int64_t microseconds) {
  const std::string total_text = std::to_string(total);
  std::string done_text = std::to_string(done);
  if (done_text.size() < total_text.size()) {
    done_text.insert(0, total_text.size() - done_text.size(), ' ');
  }
  const std::int64_t tenths =
      total > 0 ? static_cast<std::int64_t>(static_cast<__int128>(done) * 1000 / total) : 1000;
  std::string percent = TenthsText(tenths);
  percent.insert(0, percent.size() < 5 ? 5 - percent.size() : 0, ' ');

  std::string text = done_text + " of " + total_text + " records  " + percent + " %";
  if (microseconds >= kMicrosecondsBeforeRate && done > 0) {
    text += "   " + RateText(files, microseconds);
    const std::int64_t left = total > done ? total - done : 0;
    // Rounded up: "0:00 left" only once nothing is.
    const __int128 left_microseconds = static_cast<__int128>(left) * microseconds;
    const std::int64_t left_seconds = static_cast<std::int64_t>(
        (left_microseconds + static_cast<__int128>(done) * kMicrosecondsPerSecond - 1) /
        (static_cast<__int128>(done) * kMicrosecondsPerSecond));
    text += "   " + ClockText(left_seconds) + " left";
  }
  return text;
}

std::string SummaryText(std::int64_t files, std::int64_t microseconds, std::string_view ending) {
  std::string text = std::to_string(files) + (files == 1 ? " file" : " files") +
                     " written in " + DurationText(microseconds) + ", ";
  const std::string rate =
      microseconds >= kMicrosecondsBeforeRate ? RateText(files, microseconds) : "";
  if (!rate.empty()) text += rate + ", ";
  text += ending;
  return text;
}
