// The main menu and single-asteroid mode: a straight scan from record 1
// by name or record number, then the saved or not-found message.
#include "conversion/main_menu.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/block_mode.h"
#include "conversion/conversion_handler.h"
#include "conversion/database.h"
#include "conversion/elements.h"
#include "conversion/elm_folder.h"
#include "conversion/elm_line.h"
#include "conversion/open_database.h"
#include "shell/console/console.h"
#include "shell/console/timing.h"
#include "shell/files/files.h"
#include "shell/startup/banner.h"
#include "shell/startup/error_handling.h"
#include "textconv/console_count_text.h"
#include "textconv/date_time.h"
#include "textconv/number_format.h"
#include "textconv/number_parse.h"
#include "textconv/text_ops.h"

namespace {

constexpr int kNameWidth = 18;
constexpr int kProgressRow = 20;
constexpr int kProgressColumn = 10;
// Wider than the longest progress line ("searching for selection" and a
// five-digit count: 30 characters), so it wipes it whole.
constexpr int kWipeWidth = 47;
constexpr float kMessagePause = 2;

// A name holds a character above code 64 (letters, the signs after them,
// everything from 128 up); anything else is a record number. Upper-casing
// keeps every character on its side of 64, so the key tells as the answer.
bool IsName(const NameKey& key) {
  for (char c : key) {
    if (static_cast<unsigned char>(c) > 64) return true;
  }
  return false;
}

// Upper-cased comparison over all 18 characters, trailing blanks included;
// char by char, so a scan allocates nothing per record.
bool SameName(const NameKey& key, std::string_view name) {
  for (int i = 0; i < kNameWidth; ++i) {
    if (key[static_cast<std::size_t>(i)] != UpperCaseChar(name[static_cast<std::size_t>(i)])) {
      return false;
    }
  }
  return true;
}

// A step on the record just read: a failure of its content that names
// nothing names the record, as a block run's does ("record 6").
template <typename Step>
auto OnRecord(float record_counter, Step&& step) {
  try {
    return step();
  } catch (RaisedError& failure) {
    if (failure.detail.empty() && failure.file.empty() && failure.record == 0) {
      failure.record = static_cast<std::int64_t>(record_counter);
    }
    throw;
  }
}

// The record the search found, converted and written into the folder; the
// number its file is named by.
float SaveFoundRecord(ElmFolder& folder, const RecordBuffer& buffer, float record_counter) {
  const AsteroidRecord record = OnRecord(record_counter, [&] { return ParseRecord(buffer); });
  const ElementSet elements = OnRecord(record_counter, [&] { return ComputeElements(record); });
  const ElmLine line =
      BuildElmLine(record, elements, CurrentDateTime(folder.clock), folder.country);
  WriteElmFile(folder, line, record.AsteroidNumber != 0 ? record.AsteroidNumber : record_counter);
  return record.AsteroidNumber;
}

void WipeProgress(Console& console) {
  console.MoveCursor(kProgressRow, kProgressColumn);
  console.PrintLine(BlankText(kWipeWidth));
}

// Scans from record 1 for the first record whose name, or whose record
// number, the answer gives; converts it or says it is not there.
void Search(Program& program, std::string_view answer) {
  Console& console = program.console;
  const NameKey key = MakeNameKey(answer);
  const bool is_name = IsName(key);
  std::optional<double> typed_number;  // read at the first number test

  std::unique_ptr<Database> database = OpenDatabase(program);
  RecordBuffer buffer;
  // The single-precision record counter, counted as a whole number with
  // its text: every whole number up to 2^24 is exact in single precision,
  // so counter + 1 stored is the next whole number, and the reader refuses
  // every record from 16,086,021 on at the latest (its offset no longer
  // fits 32 bits; a slot has 267 bytes or more) before the count could
  // reach 2^24.
  ConsoleCountText count;
  float record_counter = 0;
  bool found = false;
  while (!database->AtDatabaseEnd()) {
    database->ReadRecord(count.Count() + 1, buffer);
    count.Next();
    record_counter = static_cast<float>(count.Count());
    // Checked per record although only a match uses it: a number field
    // that does not read stops the scan at its record.
    OnRecord(record_counter, [&] { CheckAsteroidNumber(buffer); });

    console.MoveCursor(kProgressRow, kProgressColumn);
    console.PrintText("searching for selection");
    console.PrintText(count.Text());  // as PrintNumber(record_counter) prints it
    console.PrintLine();

    if (SameName(key, ParseAsteroidName(buffer).view())) {
      found = true;
      break;
    }
    if (!is_name) {
      // A number has no character above 64, which upper-casing leaves alone.
      if (!typed_number) typed_number = ParseNumber({key.data(), key.size()});
      if (record_counter == *typed_number) {
        found = true;
        break;
      }
    }
  }

  if (found) {
    ElmFolder folder = ElmFolderOf(program);
    const float asteroid_number = SaveFoundRecord(folder, buffer, record_counter);
    ShowSavedMessage(program, asteroid_number, record_counter);
    database.reset();
    program.files.CloseAll();
    // "Saved" holds after a power cut too: the one file is on the disk
    // before the menu comes back (while the message shows, as it would).
    program.files.SyncDisk(program.ElmDir);
    WipeProgress(console);
  } else {
    database.reset();
    program.files.CloseAll();
    WipeProgress(console);
    console.PrintText("Asteroid...  ");
    console.PrintText(answer);
    console.PrintLine(" ... Not found in database");
  }
  TimedPause(console, program.clock, kMessagePause);
}

// One round of the menu: false when the menu ends ("*" or after block mode).
bool MenuRound(Program& program) {
  Console& console = program.console;
  console.ClearScreen();
  Banner(program);
  for (int i = 0; i < 4; ++i) console.PrintLine();
  console.PrintLine("Produce a Single ELM File...(S)");
  console.PrintLine();
  console.PrintLine("Produce a Block of Elm Files...(B)");
  console.PrintLine();

  if (UpperCase(console.LineInput("", true)) != "S") {
    BlockMode(program);
    return false;
  }

  console.PrintLine();
  console.PrintLine("Input the Name or Number(where appropriate) of the Asteroid   (* to END)");
  console.PrintLine();
  const std::string answer = console.LineInput("", true);
  if (answer.empty()) return true;
  if (answer == "*") return false;
  Search(program, answer);
  return true;
}

}  // namespace

void MainMenu(Program& program) {
  MakeActive(program, ConversionHandler);
  try {
    while (MenuRound(program)) {
    }
  } catch (const RaisedError& failure) {
    // The ConversionHandler never resumes a search or a block: it ends
    // the program (normally for 53, by the stop report otherwise).
    HandleFailure(program, failure);
  }
}
