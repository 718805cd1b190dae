// The ELM line's slots and its stamp, the file's name, and the message
// after a single conversion.
#include "conversion/elm_line.h"

#include <algorithm>
#include <cstring>

#include "shell/console/console.h"
#include "shell/startup/program.h"

namespace {

constexpr std::string_view kSourceName = "Astorb.data ";
constexpr int kStampColumn = 126;
constexpr std::string_view kStampPicture = "DD-mmm-YYYY hh:mm:ss";

// The columns' pictures, read once at compile time rather than per record.
constexpr NumberPicture kNumberPicture = ParseNumberPicture("##########");
constexpr NumberPicture kJulianDatePicture = ParseNumberPicture("#######.######");
constexpr NumberPicture kDistancePicture = ParseNumberPicture("##.########");
constexpr NumberPicture kAnglePicture = ParseNumberPicture("##.########");
constexpr NumberPicture kEccentricityPicture = ParseNumberPicture("0.#######");
constexpr NumberPicture kInclinationPicture = ParseNumberPicture("0.########");
constexpr NumberPicture kMagnitudePicture = ParseNumberPicture("#####.#");

// Slot rule: written from the slot's first column; a longer text is cut
// (never rounded again), a shorter one leaves the rest blank.
void FillSlot(ElmLine& line, int first_column, int width, std::string_view text) {
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(width));
  std::memcpy(line.text.data() + first_column - 1, text.data(), count);
}

}  // namespace

ElmStamp MakeElmStamp(DateSerial now, const CountrySettings& country) {
  const std::string formatted = FormatDateTime(now, kStampPicture, country);
  ElmStamp stamp;
  stamp.length = std::min(formatted.size(), stamp.text.size());
  std::memcpy(stamp.text.data(), formatted.data(), stamp.length);
  return stamp;
}

const ElmStamp& StampCache::For(DateSerial now, const CountrySettings& country) {
  if (!valid_ || serial_ != now || !(country_ == country)) {
    stamp_ = MakeElmStamp(now, country);
    serial_ = now;
    country_ = country;
    valid_ = true;
  }
  return stamp_;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// A byte of the country's time separator: anything printable but a digit.
bool IsSeparatorByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte != 0x7F && !IsDigit(c);
}

// The months as the stamp's "mmm" writes them, whatever the locale.
bool IsMonthName(std::string_view text) {
  constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  for (std::size_t i = 0; i < kMonths.size(); i += 3) {
    if (kMonths.substr(i, 3) == text) return true;
  }
  return false;
}

// Columns 126-161 as StampElmLine leaves them: "Astorb.data ", then
// "DD-mmm-YYYY hh:mm:ss" with a time separator of one or two bytes (the
// same both times), then blanks to the end of the line.
bool HasStampForm(std::string_view stamp) {
  if (stamp.substr(0, kSourceName.size()) != kSourceName) return false;
  const std::string_view date = stamp.substr(kSourceName.size());
  // "DD-mmm-YYYY hh": 14 characters before the first separator.
  if (date.size() < 14 || !AllDigits(date.substr(0, 2)) || date[2] != '-' ||
      !IsMonthName(date.substr(3, 3)) || date[6] != '-' || !AllDigits(date.substr(7, 4)) ||
      date[11] != ' ' || !AllDigits(date.substr(12, 2))) {
    return false;
  }
  // The separator's bytes are no digits, so its length is where the
  // minutes' digits begin.
  const std::size_t length = date.size() > 15 && !IsDigit(date[15]) ? 2 : 1;
  const std::string_view separator = date.substr(14, length);
  const std::string_view rest = date.substr(14 + length);
  for (char c : separator) {
    if (!IsSeparatorByte(c)) return false;
  }
  if (rest.size() < 2 + length + 2 || !AllDigits(rest.substr(0, 2)) ||
      rest.substr(2, length) != separator || !AllDigits(rest.substr(2 + length, 2))) {
    return false;
  }
  for (char c : rest.substr(2 + length + 2)) {
    if (c != ' ') return false;
  }
  return true;
}

}  // namespace

bool ReadsAsElmFile(std::string_view bytes) {
  return bytes.size() == kElmLineLength + 2 && bytes.substr(kElmLineLength) == "\r\n" &&
         HasStampForm(bytes.substr(kStampColumn - 1, kElmLineLength - (kStampColumn - 1)));
}

ElmLine BuildElmLine(const AsteroidRecord& record, const ElementSet& elements,
                     DateSerial now, const CountrySettings& country) {
  ElmLine line = BuildElmBody(record, elements, country);
  StampElmLine(line, MakeElmStamp(now, country));
  return line;
}

void StampElmLine(ElmLine& line, const ElmStamp& stamp) {
  FillSlot(line, kStampColumn, static_cast<int>(kSourceName.size()), kSourceName);
  FillSlot(line, kStampColumn + static_cast<int>(kSourceName.size()),
           35 - static_cast<int>(kSourceName.size()), stamp.view());
}

ElmLine BuildElmBody(const AsteroidRecord& record, const ElementSet& elements,
                     const CountrySettings& country) {
  ElmLine line;
  line.text.fill(' ');
  FillSlot(line, 1, 10, record.AsteroidName.view());
  FillSlot(line, 11, 10, FormatNumber(record.AsteroidNumber, kNumberPicture, country));
  FillSlot(line, 21, 1, "0");
  FillSlot(line, 23, 16, FormatNumber(elements.PerihelionJD, kJulianDatePicture, country));
  FillSlot(line, 40, 10, FormatNumber(elements.PerihelionDistance, kDistancePicture, country));
  FillSlot(line, 52, 10, FormatNumber(record.Eccentricity, kEccentricityPicture, country));
  FillSlot(line, 62, 10, FormatNumber(elements.InclinationRadians, kInclinationPicture, country));
  FillSlot(line, 73, 10, FormatNumber(elements.ArgPerihelionRadians, kAnglePicture, country));
  FillSlot(line, 84, 10, FormatNumber(elements.AscendingNodeRadians, kAnglePicture, country));
  FillSlot(line, 95, 10, FormatNumber(elements.MagnitudeField, kMagnitudePicture, country));
  FillSlot(line, 105, 4, "2000");
  FillSlot(line, 112, 10, FormatNumber(elements.EpochJD, kJulianDatePicture, country));
  return line;
}

std::string ElmFileName(float number, const CountrySettings& country) {
  return FormatNumber(number, "", country) + ".elm";
}

void ShowSavedMessage(Program& program, float asteroid_number, float record_number) {
  Console& console = program.console;
  if (asteroid_number != 0) console.PrintLine();
  console.PrintText("File saved as ");
  console.PrintLine(
      ElmFileName(asteroid_number != 0 ? asteroid_number : record_number, program.country));
}
