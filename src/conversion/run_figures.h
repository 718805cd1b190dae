// Figures of a run for people: how far it is, how fast it goes, how long it
// has left and how long it took, as the short texts the screens show. Pure:
// the counts and the microseconds come from the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The work a rate and a time left are taken from before they are shown: from
// less, they tell of the start (the first opens, a cold cache) rather than
// of the run, and a first file after a few milliseconds gives hours left.
inline constexpr std::int64_t kMicrosecondsBeforeRate = 1'000'000;

// "m:ss" below an hour, "h:mm:ss" from it: 65 -> "1:05", 3725 -> "1:02:05".
std::string ClockText(std::int64_t seconds);

// Below a minute seconds with one decimal, then minutes and seconds, then
// hours: 400000 -> "0.4 s", 65000000 -> "1:05", 3725000000 -> "1:02:05".
std::string DurationText(std::int64_t microseconds);

// Files per second with one decimal below 100, whole above: "7.5 files/s",
// "30211 files/s"; "" when no time has passed.
std::string RateText(std::int64_t files, std::int64_t microseconds);

// The progress row: records done of the records in the run (done right-
// aligned to the total's width), the share done (rounded down, so 100.0
// only at the end), and after a second of work the files per second and
// the time left at the pace so far (rounded up):
// "  1234 of 1500000 records    0.0 %   3021 files/s   8:15 left".
std::string ProgressText(std::int64_t done, std::int64_t total, std::int64_t files,
                         std::int64_t microseconds);

// The summary line: "3 files written in 1.2 s, 2.5 files/s, " + `ending`
// ("1 file written" for one; no rate for a run of less than a second).
std::string SummaryText(std::int64_t files, std::int64_t microseconds, std::string_view ending);
