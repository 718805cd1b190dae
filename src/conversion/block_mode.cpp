// Block mode: the two questions and the record loop with its stopping
// points (Z, the end number, the end of the file, an epoch year of 0).
#include "conversion/block_mode.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "conversion/database.h"
#include "conversion/elements.h"
#include "conversion/elm_line.h"
#include "shell/console.h"
#include "shell/error_handling.h"
#include "shell/files.h"
#include "shell/signals.h"
#include "shell/start_up.h"
#include "textconv/arithmetic.h"
#include "textconv/date_time.h"
#include "textconv/number_format.h"
#include "textconv/number_parse.h"
#include "textconv/text_ops.h"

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

bool IsStopKey(std::string_view key) { return key == "z" || key == "Z"; }

// What the reader thread hands over for one pass of the record loop.
struct Pass {
  enum class Outcome : std::uint8_t {
    kWrite,          // the line is built: write it
    kFailedEarly,    // raised before the progress line (record number, read)
    kFailedLate,     // raised after it (a field, the elements, a picture)
    kEpochYearZero,  // nothing to write: the run ends quietly
  };
  Outcome outcome = Outcome::kWrite;
  float r = 0;
  float n = 0;  // the AsteroidNumber
  bool last = false;  // r > E - 1, or the end of the file was read
  ErrorCode code = ErrorCode::kNone;
  std::exception_ptr other;  // anything that is not an ErrorCode
  ElmLine line;  // every column but the stamp
};

// Records read, parsed, computed and built on a thread of their own while
// the run writes the files of the ones before, strictly in record order.
// The reader only runs ahead: it never writes, prints or reads the clock, so
// whatever stops the run (Z, a failure, a signal) stops it with nothing
// written past that point. Up to kAhead passes wait in a ring.
class RecordReader {
 public:
  RecordReader(Database& database, const CountrySettings& country, float start, float end)
      : database_(database), country_(country), start_(start), end_(end),
        thread_([this] { Run(); }) {}
  ~RecordReader() {
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    space_.notify_one();
    thread_.join();
  }

  // The next pass, waiting for it. After a pass that is `last` or not
  // kWrite there is none.
  const Pass& Next() {
    std::unique_lock lock(mutex_);
    if (taken_ > 0) {  // the previous pass is done with: its place is free
      ++head_;
      --count_;
      --taken_;
      // Woken only once half the ring is free: one wake-up per 128 passes,
      // not one per pass.
      if (reader_waits_space_ && count_ <= kAhead / 2) space_.notify_one();
    }
    while (count_ == 0) {
      writer_waits_ = true;
      ready_.wait(lock);
      writer_waits_ = false;
    }
    ++taken_;
    return ring_[head_ % kAhead];
  }

 private:
  static constexpr std::size_t kAhead = 256;

  // The record loop's reading half: the same tests in the same order.
  void Run() {
    float r = start_;
    RecordBuffer buffer;
    while (!database_.AtDatabaseEnd()) {
      Pass* pass = Slot();
      if (pass == nullptr) return;  // the run is over
      pass->r = r;
      pass->other = nullptr;
      pass->last = false;
      bool more = Fill(*pass, buffer);
      if (more) {
        pass->last = Extended{r} > Extended{end_} - 1 || database_.AtDatabaseEnd();
        more = !pass->last;
      }
      Publish();
      if (!more) return;
      r = StoreSingle(Extended{r} + 1);
    }
  }

  // False when this pass ends the run.
  bool Fill(Pass& pass, RecordBuffer& buffer) {
    pass.outcome = Pass::Outcome::kFailedEarly;
    try {
      database_.ReadRecord(RoundToInteger(pass.r, 32), buffer);
      pass.n = ParseAsteroidNumber(buffer);
      pass.outcome = Pass::Outcome::kFailedLate;
      const AsteroidRecord record = ParseRecord(buffer);
      const EpochParts epoch = ComputeEpoch(record);
      // A record read past the end is zero bytes: epoch year 0, and its
      // semimajor axis of 0 would divide by zero.
      if (epoch.EpochYear == 0) {
        pass.outcome = Pass::Outcome::kEpochYearZero;
        return false;
      }
      const ElementSet elements = ComputeOrbit(record, epoch);
      pass.line = BuildElmBody(record, elements, country_);
      pass.outcome = Pass::Outcome::kWrite;
      return true;
    } catch (const RaisedError& failure) {
      pass.code = failure.code;
    } catch (...) {
      pass.other = std::current_exception();
    }
    return false;
  }

  Pass* Slot() {
    std::unique_lock lock(mutex_);
    while (count_ == kAhead && !cancelled_) {
      reader_waits_space_ = true;
      space_.wait(lock);
      reader_waits_space_ = false;
    }
    if (cancelled_) return nullptr;
    return &ring_[(head_ + count_) % kAhead];
  }

  void Publish() {
    std::lock_guard lock(mutex_);
    ++count_;
    if (writer_waits_) ready_.notify_one();
  }

  Database& database_;
  const CountrySettings& country_;
  const float start_;
  const float end_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a pass was published
  std::condition_variable space_;  // a place in the ring came free, or cancel
  std::array<Pass, kAhead> ring_;
  std::size_t head_ = 0;   // the oldest pass not yet done with
  std::size_t count_ = 0;  // published passes from head_ on
  std::size_t taken_ = 0;  // 1 while the writer holds ring_[head_]
  bool cancelled_ = false;
  bool reader_waits_space_ = false;  // the ring is full
  bool writer_waits_ = false;        // the ring is empty
  std::thread thread_;  // last: starts once everything above is ready
};

// The record loop. The progress line shows the record number's path, which
// is the file written only for an unnumbered asteroid or one whose number
// is its record number.
void ConvertRange(Program& program, float start, float end) {
  Console& console = program.console;
  console.ClearScreen();
  Banner(program);
  console.MoveCursor(8, 10);
  console.PrintLine("   Z to stop processing");
  console.MoveCursor(10, 10);
  console.PrintLine("Saving");

  std::unique_ptr<Database> database = OpenDatabase(program);
  {
    RecordReader reader(*database, program.country, start, end);
    std::string progress;  // reused: one allocation for the whole run
    for (;;) {
      const Pass& pass = reader.Next();
      if (pass.other) std::rethrow_exception(pass.other);
      if (pass.outcome == Pass::Outcome::kFailedEarly) Raise(pass.code);

      progress.assign(program.ElmDir).append("\\").append(
          FormatNumber(pass.r, "", program.country)).append(".elm");
      console.MoveCursor(kProgressRow, kProgressColumn);
      console.PrintLine(progress);

      if (pass.outcome == Pass::Outcome::kFailedLate) Raise(pass.code);
      if (pass.outcome == Pass::Outcome::kEpochYearZero) break;
      ElmLine line = pass.line;
      StampElmLine(line, CurrentDateTime(program.clock), program.country);
      WriteElmFile(program, line, pass.n != 0 ? pass.n : pass.r);
      CheckTerminationSignal();  // between two files, never inside one

      if (IsStopKey(console.KeyPoll())) break;
      if (pass.last) break;
    }
  }  // the reader stops before the database closes
  database.reset();
  program.files.CloseAll();
}

}  // namespace

void BlockMode(Program& program) {
  MakeActive(program, ActiveHandler::kConversion);
  try {
    float start = 0, end = 0;
    if (!AskRange(program, start, end)) return;
    ConvertRange(program, start, end);
  } catch (const RaisedError& failure) {
    // Files written before the failure stay; the handler ends the program.
    HandleFailure(program, failure.code);
  }
}
