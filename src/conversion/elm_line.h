// The ELM line (161 fixed columns) and its file ElmDir\<number>.elm. The
// line is built purely; writing goes through file slot 3, which replaces
// the file whole.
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

// Whether `bytes` read as a file this program writes: 161 columns and CR
// LF, "Astorb.data " where the stamp begins (column 126). What --prune may
// remove; anything else of 163 bytes is somebody's own.
//   BuildElmLine(...) + "\r\n" -> true; 161 'x' + "\r\n" -> false
bool ReadsAsElmFile(std::string_view bytes);

// The file name for a number: FormatNumber(number, "") + ".elm", so 433 ->
// "433.elm" and a fractional record number 1.5 -> "1.5.elm".
std::string ElmFileName(float number, const CountrySettings& country);

// ElmDir + "\" + ElmFileName(number) (or the file of that name in
// ElmHostDir, where it is set) created or replaced in slot 3, the line and
// CR LF written, the slot closed. Raises the file layer's codes,
// with the file's host path as the detail when the failure names none.
void WriteElmFile(Program& program, const ElmLine& line, float number);

// Whether the file WriteElmFile would write for `number` in ElmHostDir
// already holds `body` in every column before the stamp (1-125) and ends
// in CR LF: a regular 163-byte file with one link, read and never opened
// for writing. False for anything else (missing, a link, other hard
// links, another size, ElmDir without a host folder): that file is
// written as always.
bool ElmFileUnchanged(Program& program, const ElmLine& body, float number);

// The message after a single conversion: an empty line first for a
// numbered asteroid, then "File saved as " and the file name.
void ShowSavedMessage(Program& program, float asteroid_number, float record_number);
