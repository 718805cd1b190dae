// The ELM line (161 fixed columns) and its file's name, built purely; the
// file is written into its folder by elm_folder.h.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/database.h"
#include "conversion/elements.h"
#include "textconv/date_time.h"
#include "textconv/number_format.h"

struct Program;

constexpr int kElmLineLength = 161;

struct ElmLine {
  std::array<char, kElmLineLength> text{};
  std::string_view view() const { return {text.data(), text.size()}; }
  bool operator==(const ElmLine&) const = default;
};

// The stamp's date and time, "DD-mmm-YYYY hh:mm:ss" of a moment with the
// country's separators: made once for all the lines of its second.
struct ElmStamp {
  std::array<char, 64> text{};
  std::size_t length = 0;
  std::string_view view() const { return {text.data(), length}; }
  bool operator==(const ElmStamp&) const = default;
};

// Raises 5 when `now` lies outside the dates the stamp can show.
ElmStamp MakeElmStamp(DateSerial now, const CountrySettings& country);

// Name, number, "0", the elements through their pictures, "2000", the
// epoch and the stamp "Astorb.data DD-mmm-YYYY hh:mm:ss" of `now`; a text
// longer than its slot keeps its first characters. Raises 5 when `now`
// lies outside the dates the stamp can show.
ElmLine BuildElmLine(const AsteroidRecord& record, const ElementSet& elements,
                     DateSerial now, const CountrySettings& country);

// BuildElmLine in two steps, so that the columns of the record can be built
// ahead of the moment the file is written: every slot but the stamp (which
// stays blank), then the stamp.
ElmLine BuildElmBody(const AsteroidRecord& record, const ElementSet& elements,
                     const CountrySettings& country);
void StampElmLine(ElmLine& line, const ElmStamp& stamp);

// The stamp of the last moment asked for, made again only when it changes:
// a writer stamps thousands of files in a second. One per thread, owned by
// the loop that writes.
class StampCache {
 public:
  // Raises 5 as MakeElmStamp does.
  const ElmStamp& For(DateSerial now, const CountrySettings& country);

 private:
  bool valid_ = false;
  DateSerial serial_ = 0;
  CountrySettings country_;
  ElmStamp stamp_;
};

// Whether `bytes` read as a file this program writes: 161 columns and CR
// LF, and from column 126 to the line's end the stamp's form:
// "Astorb.data ", the date and time characters in their places (digits,
// the month's name, "-", a blank, the time separator, the same both
// times) and blanks. What --prune may remove, and what --changed-only
// may leave as it is; anything else of 163 bytes is somebody's own, or
// damaged.
//   BuildElmLine(...) + "\r\n" -> true; 161 'x' + "\r\n" -> false;
//   "Astorb.data " with NUL bytes for the date -> false
bool ReadsAsElmFile(std::string_view bytes);

// The file name for a number: FormatNumber(number, "") + ".elm", so 433 ->
// "433.elm" and a fractional record number 1.5 -> "1.5.elm".
std::string ElmFileName(float number, const CountrySettings& country);

// The number whose file name is its digits alone, without formatting: a
// whole number from 1 to 9 999 999, the most a single prints in full.
// Nothing for any other (0, negative, a fraction, larger).
inline std::optional<std::uint32_t> DigitsFileNumber(float number) {
  if (!(number >= 1 && number <= 9999999) || number != std::floor(number)) return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

// The message after a single conversion: an empty line first for a
// numbered asteroid, then "File saved as " and the file name.
void ShowSavedMessage(Program& program, float asteroid_number, float record_number);
