// A whole record of arbitrary bytes, 266 (the original columns) or 267
// (current columns), through ParseRecord, ComputeElements and BuildElmLine:
// a 161-character line with its constant columns in place, or one of the
// ErrorCodes a damaged record can raise, nothing else.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/database.h"
#include "conversion/elements.h"
#include "conversion/elm_line.h"
#include "fuzz_check.h"
#include "textconv/error_code.h"
#include "textconv/number_format.h"

namespace {

// 5 February 1999, 14:03:09.
constexpr DateSerial kNow = 36196.58552083333;

// Columns (1-based) of the line that no slot covers, and the constants.
constexpr int kBlankColumns[] = {22, 39, 50, 51, 72, 83, 94, 109, 110, 111, 122, 123, 124, 125};

void CheckLine(const ElmLine& line, std::string_view input) {
  const std::string_view text = line.view();
  fuzz::Require(text.size() == 161, "the line has 161 characters", input);
  for (int column : kBlankColumns) {
    fuzz::Require(text[static_cast<std::size_t>(column - 1)] == ' ', "the gap columns are blank",
                  input);
  }
  fuzz::Require(text.substr(20, 1) == "0", "column 21 holds 0", input);
  fuzz::Require(text.substr(104, 4) == "2000", "columns 105-108 hold 2000", input);
  fuzz::Require(text.substr(125, 32) == "Astorb.data 05-Feb-1999 14:03:09",
                "the stamp stands in columns 126-157", input);
  fuzz::Require(text.substr(157) == "    ", "columns 158-161 are blank", input);
  // Every number slot holds only what a picture writes.
  for (std::size_t i = 10; i < 125; ++i) {
    const char c = text[i];
    const bool number_character = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ' ';
    fuzz::Require(number_character, "number slots hold digits, point, sign or blanks", input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view input = fuzz::AsText(data, size);
  RecordBuffer buffer;
  const bool current = (data[0] & 1) != 0;
  buffer.layout = current ? RecordLayout::kCurrent : RecordLayout::kOriginal;
  const std::size_t length = current ? kCurrentRecordLength : kOriginalRecordLength;
  // The record's bytes follow the choice; a short input leaves zero bytes,
  // as a short read does.
  std::memcpy(buffer.bytes.data(), data + 1, std::min(size - 1, length));

  // What a search looks at never raises but for a number field too large.
  try {
    ParseAsteroidNumber(buffer);
  } catch (const RaisedError& failure) {
    fuzz::RequireCode(failure.code, {6, 13}, input);
  }
  ParseAsteroidName(buffer);

  try {
    const AsteroidRecord record = ParseRecord(buffer);
    const ElementSet elements = ComputeElements(record);
    const CountrySettings country;
    CheckLine(BuildElmLine(record, elements, kNow, country), input);
    const std::string name = ElmFileName(record.AsteroidNumber != 0 ? record.AsteroidNumber : 1,
                                         country);
    fuzz::Require(name.size() > 4 && name.ends_with(".elm"), "the file name ends in .elm", input);
    fuzz::Require(name.find_first_of("/\\") == std::string::npos,
                  "the file name holds no separator", input);
  } catch (const RaisedError& failure) {
    // 13 too: a number field ending in a type suffix that does not fit
    // ("1.5%") is refused by the one number reader every field goes through.
    fuzz::RequireCode(failure.code, {5, 6, 11, 13}, input);
  }
  return 0;
}
