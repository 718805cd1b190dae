// Block mode: the two questions with the database's own record count, and
// the conversion screen over the record pipeline: the name of each file
// written, on a terminal a row of figures redrawn on the clock, and a
// summary line when the run ends.
#include "conversion/block_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/conversion_handler.h"
#include "conversion/database.h"
#include "conversion/elm_folder.h"
#include "conversion/elm_line.h"
#include "conversion/open_database.h"
#include "conversion/record_pipeline.h"
#include "conversion/run_figures.h"
#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/files/files.h"
#include "shell/startup/banner.h"
#include "shell/startup/error_handling.h"
#include "textconv/arithmetic.h"
#include "textconv/number_format.h"
#include "textconv/number_parse.h"

namespace {

constexpr int kPathRow = 10;
constexpr int kPathColumn = 18;
// Between the banner and the Z line: no other text of the conversion
// screen, and no handler's message (those follow the path), uses row 6.
constexpr int kFiguresRow = 6;
constexpr int kFiguresColumn = 10;
constexpr int kFiguresWidth = 70;  // to column 79: the last one stays free
constexpr std::int64_t kRedrawMicroseconds = 250'000;  // four times a second

// Records of the database, a short last slot counted; nothing for a source
// that cannot tell (a stream). Opened and closed here: the run opens it
// again, so that a file replaced while the questions wait is the one read.
std::optional<std::int64_t> CountRecords(Program& program) {
  return OpenDatabase(program)->RecordCount();
}

void PrintExplanation(Program& program, std::optional<std::int64_t> records) {
  Console& console = program.console;
  Banner(program);
  // A database that cannot tell its size keeps the sentences' old figures.
  const std::string end = records ? std::to_string(*records) : "50000";
  const std::string present = records ? std::to_string(*records) : "45000+";
  for (std::string_view line : {
           "",
           "",
           "A Block of ELM Data Files",
           "",
           "Note the Asteroid (Start and End) numbers are the record numbers in the",
           "ASTORB.DAT file and not necessary the IAU number although they are for",
           "the first 5000 or so Asteroids",
           "",
       }) {
    console.PrintLine(line);
  }
  console.PrintLine("To process all of the ASTEROID.DAT file enter START=1, END=" + end + ",");
  console.PrintLine("at present there are " + present + " element sets in the file ASTORB.DAT");
  for (std::string_view line : {
           "",
           "When updateing the *.ELM files do not delete the old set but let the programme",
           "over write, this is much faster, especially as deleting 10,000+ files can take",
           "quite a time",
           "",
           "",
       }) {
    console.PrintLine(line);
  }
  console.PrintLine(std::string(69, '_'));
  console.PrintLine("Input the Asteroid Start Number, Default=1  (* to END)");
}

// The two answers; false when either is "*". An empty end answer asks both
// again below what is shown, without clearing the screen.
bool AskRange(Program& program, std::optional<std::int64_t> records, float& start, float& end) {
  Console& console = program.console;
  console.ClearScreen();
  for (;;) {
    PrintExplanation(program, records);
    const std::string start_answer = console.LineInput("", true);
    if (start_answer == "*") return false;
    // Empty, below 1 or no number at all: record 1.
    const bool from_first = start_answer.empty() || ParseNumber(start_answer) < 1;

    console.PrintLine();
    console.PrintLine("Input the Asteroid End Number   (* to END)");
    const std::string end_answer = console.LineInput("", true);
    if (end_answer.empty()) continue;
    if (end_answer == "*") return false;

    start = from_first ? 1.0f : StoreSingle(ParseNumber(start_answer));
    end = StoreSingle(ParseNumber(end_answer));
    return true;
  }
}

// Z as the screen says, and Ctrl+C (byte 3 in raw mode), which a user
// tries first and which must not be dropped like any other key.
bool IsStopKey(std::string_view key) { return key == "z" || key == "Z" || key == "\x03"; }

// Passes of a run from `start` to `end` over `records` records: r grows by
// 1 until the pass with r > end - 1, and stops at the end of the file. An
// answer may be up to 3.4e38, past any count: the sums stay extended until
// they are bounded.
std::int64_t RecordsInRun(float start, float end, std::optional<std::int64_t> records) {
  const Extended span = Extended{end} - start;
  const Extended by_end = span < 0 ? Extended{1} : FloorNumber(span) + 1;
  if (!records) {
    constexpr auto kMost = std::numeric_limits<std::int64_t>::max();
    return by_end < static_cast<Extended>(kMost) ? static_cast<std::int64_t>(by_end) : kMost;
  }
  const Extended first = std::nearbyint(start);  // exact in single precision
  return static_cast<std::int64_t>(std::clamp(static_cast<Extended>(*records) - first + 1, Extended{0}, by_end));
}

// The conversion screen's side of a run: the name of the file each record
// becomes, the figures on a terminal, Z, z or Ctrl+C after each written
// file, and the summary line at the end.
class BlockScreen final : public RunReporter {
 public:
  BlockScreen(Program& program, const ElmFolder& folder, std::int64_t records_in_run)
      : program_(program),
        folder_(folder),
        total_(records_in_run),
        figures_(program.console.ShowsScreen()),
        started_(program.clock.Microseconds()) {
    if (figures_) DrawFigures(RunCounts{}, started_);
  }

  // Names differ in length (20461.elm, then 9.elm): on a terminal a
  // shorter one is followed by blanks over what the longer one left.
  void Converting(float /*r*/, float file_number) override {
    path_ = ElmFilePath(folder_, file_number);
    const std::size_t length = path_.size();
    if (figures_ && length < shown_) path_.append(shown_ - length, ' ');
    shown_ = std::max(shown_, length);
    program_.console.MoveCursor(kPathRow, kPathColumn);
    program_.console.PrintLine(path_);
  }

  // On the clock, never per record: a terminal shows no more anyway.
  void Progress(const RunCounts& counts) override {
    if (!figures_) return;
    const std::int64_t now = program_.clock.Microseconds();
    if (now - drawn_at_ >= kRedrawMicroseconds) DrawFigures(counts, now);
  }

  // One key taken per written file; any other key is dropped.
  bool StopRequested() override {
    const std::string key = program_.console.KeyPoll();
    if (!IsStopKey(key)) return false;
    stopped_by_break_ = key == "\x03";
    return true;
  }

  // A termination signal gets no summary: the console ends the program at
  // its next operation, as it does at every other.
  void Ended(const RunOutcome& outcome) override {
    if (outcome.end == RunEnd::kSignal) return;
    const std::int64_t now = program_.clock.Microseconds();
    if (figures_) DrawFigures(outcome.counts, now);
    program_.console.PrintLine(
        SummaryText(outcome.counts.written, now - started_, Ending(outcome)));
  }

 private:
  // Row 6 from column 10, blanks to its width, the cursor put back where
  // the next path or message expects it. A screen too narrow gets less.
  void DrawFigures(const RunCounts& counts, std::int64_t now) {
    Console& console = program_.console;
    const int width = std::min(kFiguresWidth, console.Columns() - kFiguresColumn);
    drawn_at_ = now;
    if (width < 1 || console.Rows() < kFiguresRow) return;
    std::string text = ProgressRow(counts.records, std::max(total_, counts.records), counts.written,
                                   now - started_);
    text.resize(static_cast<std::size_t>(width), ' ');
    const int row = console.CursorRow();
    const int column = console.CursorColumn();
    console.MoveCursor(kFiguresRow, kFiguresColumn);
    console.PrintText(text);
    console.MoveCursor(row, column);
  }

  std::string Ending(const RunOutcome& outcome) const {
    const std::string record = FormatNumber(outcome.last_record, "", program_.country);
    switch (outcome.end) {
      case RunEnd::kEndNumber:
        return "done to record " + record;
      case RunEnd::kEndOfFile:
        return "done to the end of the file";
      case RunEnd::kStopRequested:
        return "stopped at record " + record + (stopped_by_break_ ? " with Ctrl+C" : "");
      case RunEnd::kSignal:
      case RunEnd::kFailure:
        break;
    }
    return "failed at record " + record;
  }

  Program& program_;
  const ElmFolder& folder_;
  const std::int64_t total_;
  const bool figures_;  // the screen is on a terminal
  const std::int64_t started_;
  std::int64_t drawn_at_ = 0;
  bool stopped_by_break_ = false;
  std::string path_;
  std::size_t shown_ = 0;  // the longest name shown so far
};

void ConvertRange(Program& program, float start, float end) {
  Console& console = program.console;
  console.ClearScreen();
  Banner(program);
  console.MoveCursor(8, 10);
  console.PrintLine("   Z to stop processing");
  console.MoveCursor(10, 10);
  console.PrintLine("Saving");

  std::unique_ptr<Database> database = OpenDatabase(program);
  ElmFolder folder = ElmFolderOf(program);
  // Counted again: the file may have changed since the questions counted it.
  BlockScreen screen(program, folder, RecordsInRun(start, end, database->RecordCount()));
  PipelineOptions options;
  options.start = start;
  options.end = end;
  const RunOutcome outcome = RunPipeline(folder, *database, options, screen);
  database.reset();
  if (outcome.end == RunEnd::kFailure) throw outcome.failure;
  if (outcome.end == RunEnd::kSignal) throw ProgramEnd{128 + outcome.signal};
  program.files.CloseAll();
}

}  // namespace

void BlockMode(Program& program) {
  MakeActive(program, ConversionHandler);
  try {
    const std::optional<std::int64_t> records = CountRecords(program);
    float start = 0, end = 0;
    if (!AskRange(program, records, start, end)) return;
    ConvertRange(program, start, end);
  } catch (const RaisedError& failure) {
    // Files written before the failure stay; the handler ends the program.
    HandleFailure(program, failure);
  }
}
