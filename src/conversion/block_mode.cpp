// Block mode: the two questions and the record loop with its stopping
// points (Z, the end number, the end of the file, an epoch year of 0).
#include "conversion/block_mode.h"

#include <memory>
#include <string>
#include <string_view>

#include "conversion/conversion_handler.h"
#include "conversion/database.h"
#include "conversion/record_pipeline.h"
#include "shell/console.h"
#include "shell/error_handling.h"
#include "shell/files.h"
#include "shell/program_end.h"
#include "shell/start_up.h"
#include "textconv/arithmetic.h"
#include "textconv/number_format.h"
#include "textconv/number_parse.h"

namespace {

constexpr int kProgressRow = 10;
constexpr int kProgressColumn = 18;

void PrintExplanation(Program& program) {
  Console& console = program.console;
  Banner(program);
  for (std::string_view line : {
           "",
           "",
           "A Block of ELM Data Files",
           "",
           "Note the Asteroid (Start and End) numbers are the record numbers in the",
           "ASTORB.DAT file and not necessary the IAU number although they are for",
           "the first 5000 or so Asteroids",
           "",
           "To process all of the ASTEROID.DAT file enter START=1, END=50000,",
           "at present there are 45000+ element sets in the file ASTORB.DAT",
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
bool AskRange(Program& program, float& start, float& end) {
  Console& console = program.console;
  console.ClearScreen();
  for (;;) {
    PrintExplanation(program);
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

// The conversion screen's side of a run: the path on the progress line
// before each record, and Z, z or Ctrl+C after each written file.
class BlockScreen final : public RunReporter {
 public:
  explicit BlockScreen(Program& program) : program_(program) {}

  // The record number's path, which is the file written only for an
  // unnumbered asteroid or one whose number is its record number.
  void Converting(float r, float /*file_number*/) override {
    progress_.assign(program_.ElmDir).append("\\").append(
        FormatNumber(r, "", program_.country)).append(".elm");
    program_.console.MoveCursor(kProgressRow, kProgressColumn);
    program_.console.PrintLine(progress_);
  }

  // One key taken per written file; any other key is dropped.
  bool StopRequested() override { return IsStopKey(program_.console.KeyPoll()); }

 private:
  Program& program_;
  std::string progress_;  // reused: one allocation for the whole run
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
  BlockScreen screen(program);
  PipelineOptions options;
  options.start = start;
  options.end = end;
  const RunOutcome outcome = RunPipeline(program, *database, options, screen);
  database.reset();
  if (outcome.end == RunEnd::kFailure) throw outcome.failure;
  if (outcome.end == RunEnd::kSignal) throw ProgramEnd{128 + outcome.signal};
  program.files.CloseAll();
}

}  // namespace

void BlockMode(Program& program) {
  MakeActive(program, ConversionHandler);
  try {
    float start = 0, end = 0;
    if (!AskRange(program, start, end)) return;
    ConvertRange(program, start, end);
  } catch (const RaisedError& failure) {
    // Files written before the failure stay; the handler ends the program.
    HandleFailure(program, failure);
  }
}
