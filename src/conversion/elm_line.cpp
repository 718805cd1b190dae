// The ELM line's slots, the stamp kept for the second it names, and the
// file written through slot 3.
#include "conversion/elm_line.h"

#include <algorithm>
#include <cstring>

#include "shell/console.h"
#include "shell/files.h"
#include "shell/program.h"
#include "shell/unchanged_file.h"

namespace {

constexpr std::string_view kSourceName = "Astorb.data ";
constexpr int kStampColumn = 126;
constexpr std::string_view kStampPicture = "DD-mmm-YYYY hh:mm:ss";

// Slot rule: written from the slot's first column; a longer text is cut
// (never rounded again), a shorter one leaves the rest blank.
void FillSlot(ElmLine& line, int first_column, int width, std::string_view text) {
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(width));
  std::memcpy(line.text.data() + first_column - 1, text.data(), count);
}

// The stamp changes once a second while a block run writes thousands of
// lines: keep the last one instead of formatting the date per record.
struct StampCache {
  bool valid = false;
  DateSerial serial = 0;
  CountrySettings country;
  std::array<char, 64> text{};
  std::size_t length = 0;
};

std::string_view Stamp(DateSerial now, const CountrySettings& country) {
  thread_local StampCache cache;
  if (!cache.valid || cache.serial != now || !(cache.country == country)) {
    const std::string formatted = FormatDateTime(now, kStampPicture, country);
    cache.length = std::min(formatted.size(), cache.text.size());
    std::memcpy(cache.text.data(), formatted.data(), cache.length);
    cache.serial = now;
    cache.country = country;
    cache.valid = true;
  }
  return {cache.text.data(), cache.length};
}

}  // namespace

bool ReadsAsElmFile(std::string_view bytes) {
  return bytes.size() == kElmLineLength + 2 && bytes.substr(kElmLineLength) == "\r\n" &&
         bytes.substr(kStampColumn - 1, kSourceName.size()) == kSourceName;
}

ElmLine BuildElmLine(const AsteroidRecord& record, const ElementSet& elements,
                     DateSerial now, const CountrySettings& country) {
  ElmLine line = BuildElmBody(record, elements, country);
  StampElmLine(line, now, country);
  return line;
}

void StampElmLine(ElmLine& line, DateSerial now, const CountrySettings& country) {
  FillSlot(line, kStampColumn, static_cast<int>(kSourceName.size()), kSourceName);
  FillSlot(line, kStampColumn + static_cast<int>(kSourceName.size()),
           35 - static_cast<int>(kSourceName.size()), Stamp(now, country));
}

ElmLine BuildElmBody(const AsteroidRecord& record, const ElementSet& elements,
                     const CountrySettings& country) {
  ElmLine line;
  line.text.fill(' ');
  FillSlot(line, 1, 10, record.AsteroidName.view());
  FillSlot(line, 11, 10, FormatNumber(record.AsteroidNumber, "##########", country));
  FillSlot(line, 21, 1, "0");
  FillSlot(line, 23, 16, FormatNumber(elements.PerihelionJD, "#######.######", country));
  FillSlot(line, 40, 10, FormatNumber(elements.PerihelionDistance, "##.########", country));
  FillSlot(line, 52, 10, FormatNumber(record.Eccentricity, "0.#######", country));
  FillSlot(line, 62, 10, FormatNumber(elements.InclinationRadians, "0.########", country));
  FillSlot(line, 73, 10, FormatNumber(elements.ArgPerihelionRadians, "##.########", country));
  FillSlot(line, 84, 10, FormatNumber(elements.AscendingNodeRadians, "##.########", country));
  FillSlot(line, 95, 10, FormatNumber(elements.MagnitudeField, "#####.#", country));
  FillSlot(line, 105, 4, "2000");
  FillSlot(line, 112, 10, FormatNumber(elements.EpochJD, "#######.######", country));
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

bool ElmFileUnchanged(Program& program, const ElmLine& body, float number) {
  // The stamp's slot runs from column 126 to the end of the line.
  constexpr std::size_t kStampFrom = 125;
  if (program.ElmHostDir.empty()) return false;
  std::array<char, kElmLineLength + 2> content;
  std::memcpy(content.data(), body.text.data(), kElmLineLength);
  content[kElmLineLength] = '\r';
  content[kElmLineLength + 1] = '\n';
  const std::string path = JoinedPath(program.ElmHostDir, ElmFileName(number, program.country));
  return FileMatchesExcept(program.files.System(), path, {content.data(), content.size()},
                           kStampFrom, kElmLineLength - kStampFrom);
}

void WriteElmFile(Program& program, const ElmLine& line, float number) {
  constexpr int kElmSlot = 3;
  const std::string leaf = ElmFileName(number, program.country);
  const bool host = !program.ElmHostDir.empty();
  const std::string name = host ? JoinedPath(program.ElmHostDir, leaf) : program.ElmDir + "\\" + leaf;
  try {
    if (host) {
      program.files.CreateForWritingAtHostPath(name, kElmSlot);
    } else {
      program.files.CreateForWriting(name, kElmSlot);
    }
    program.files.WriteLine(kElmSlot, line.view());
    program.files.CloseSlot(kElmSlot);
  } catch (RaisedError& failure) {
    // The report on standard error names the file as the host knows it.
    if (failure.detail.empty()) failure.detail = host ? name : program.files.HostPathOrName(name);
    throw;
  }
}
