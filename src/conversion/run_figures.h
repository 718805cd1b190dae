// Figures of a run for people: how far it is, how fast it goes, how long it
// has left and how long it took, as the short texts the screens and the
// command line show. Pure: the counts and the times come from the caller.
// Each rendering is named for where it goes; a duration's name says its unit.
#pragma once

#include <cstdint>
#include <optional>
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
std::string DurationFromMicroseconds(std::int64_t microseconds);

// ClockText of the seconds rounded to nearest, none below 0:
// 7.4 -> "0:07", 725 -> "12:05", 3723 -> "1:02:03", -3 -> "0:00".
std::string ClockFromSeconds(double seconds);

// Files per second with one decimal below 100, whole above: "7.5 files/s",
// "30211 files/s"; "" when no time has passed.
std::string RateText(std::int64_t files, std::int64_t microseconds);

// Block mode's progress row, in columns: records done of the records in
// the run (done right-aligned to the total's width), the share done
// (rounded down, so 100.0 only at the end), and after a second of work the
// files per second and the time left at the pace so far (rounded up):
// "  1234 of 1500000 records    0.0 %   3021 files/s   8:15 left".
std::string ProgressRow(std::int64_t done, std::int64_t total, std::int64_t files,
                        std::int64_t microseconds);

// The command line's progress line, one phrase after another:
// "123456 of 1504216 records (8%), 25300 files/s, 0:53 left"; without a
// total: "123456 records, 25300 files/s". The rate and the time left only
// after a second of work: "1 of 200000 records (0%)" before.
std::string ProgressLine(std::uint64_t done, std::optional<std::uint64_t> total,
                         std::uint64_t files, double elapsed_seconds);

// `value` with `decimals` places and a point, as printf's "%.*f" writes it
// in the C locale: printf itself follows the locale the program takes the
// ELM numbers' decimal separator from, and under de_DE writes a comma into
// messages and the JSON summary. "0" for what has no such text.
std::string PointText(double value, int decimals);

// A size for people, with a point in every locale: "60.1 kB" below a
// megabyte, "112.4 MB" from there on (decimal units, as rates of a
// transfer are given).
std::string MegabytesText(double bytes);

// Seconds as an option gave them, with a point in every locale: 5 -> "5
// seconds", 1 -> "1 second", 90.5 -> "90.5 seconds".
std::string SecondsText(double seconds);

// A transfer's progress line: the bytes of the file there are, of its
// length when known, the rate of the `received` bytes of this run in
// `seconds`, and the time left at that rate:
// "12.3 MB of 112.4 MB (10%), 1.5 MB/s, 1:07 left"; "12.3 MB, 1.5 MB/s"
// without a length.
std::string TransferProgressLine(std::int64_t done, std::optional<std::int64_t> total,
                                 std::int64_t received, double seconds);

// The summary line: "3 files written in 1.2 s, 2.5 files/s, " + `ending`
// ("1 file written" for one; no rate for a run of less than a second).
std::string SummaryText(std::int64_t files, std::int64_t microseconds, std::string_view ending);
