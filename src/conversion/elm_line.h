// The ELM line (161 fixed columns) and its file's name, built purely; the
// file is written into its folder by elm_folder.h.
#pragma once

#include <array>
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

// Name, number, "0", the elements through their pictures, "2000", the
// epoch and the stamp "Astorb.data DD-mmm-YYYY hh:mm:ss" of `now`; a text
// longer than its slot keeps its first characters. Raises 5 when `now`
// lies outside the dates the stamp can show.
ElmLine BuildElmLine(const AsteroidRecord& record, const ElementSet& elements,
                     DateSerial now, const CountrySettings& country);

// BuildElmLine in two steps, so that the columns of the record can be built
// ahead of the moment the file is written: every slot but the stamp (which
// stays blank), then the stamp of `now` (raises 5 like BuildElmLine).
ElmLine BuildElmBody(const AsteroidRecord& record, const ElementSet& elements,
                     const CountrySettings& country);
void StampElmLine(ElmLine& line, DateSerial now, const CountrySettings& country);

// The file name for a number: FormatNumber(number, "") + ".elm", so 433 ->
// "433.elm" and a fractional record number 1.5 -> "1.5.elm".
std::string ElmFileName(float number, const CountrySettings& country);

// The message after a single conversion: an empty line first for a
// numbered asteroid, then "File saved as " and the file name.
void ShowSavedMessage(Program& program, float asteroid_number, float record_number);
