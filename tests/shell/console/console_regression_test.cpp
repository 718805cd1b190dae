// Inputs that once broke the console, found by fuzzing LineInput: each
// replays the keys on a device that can resize the screen between two keys
// (the scripted console cannot: it never wakes an edit without a key).
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/console/console_device.h"
#include "shell/console/screen.h"
#include "textconv/error_code.h"

namespace {

// One step of what the terminal delivers: a key, or a resize that wakes the
// waiting edit without a key (as SIGWINCH does).
struct Step {
  std::optional<Key> key;
  ScreenSize size{};
};

Step Press(Key key) { return {key, {}}; }
Step ResizeTo(int rows, int columns) { return {std::nullopt, {rows, columns}}; }

class ResizingDevice final : public ConsoleDevice {
 public:
  explicit ResizingDevice(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {}

  ScreenSize Size() override { return size_; }
  KeyRead NextKey(bool wait) override {
    if (steps_.empty()) return {wait ? KeyStatus::kEnd : KeyStatus::kNone, {}};
    const Step step = steps_.front();
    steps_.pop_front();
    if (!step.key) {
      size_ = step.size;
      return {KeyStatus::kNone, {}};
    }
    return {KeyStatus::kKey, *step.key};
  }
  void DiscardTypedAhead() override {}
  bool InputIsLines() const override { return false; }
  std::optional<std::string> NextLine() override { return std::nullopt; }
  void Show(const Screen&, bool) override {}
  void Beep() override {}
  void SetInsertCursor(bool) override {}
  void Emit(std::string_view) override {}
  void EmitLineBreak() override {}
  bool BothStreamsAreConsole() const override { return true; }

 private:
  std::deque<Step> steps_;
  ScreenSize size_{25, 80};
};

std::string AllCells(const Screen& screen) {
  std::string cells;
  for (int row = 1; row <= screen.Rows(); ++row) cells += screen.RowText(row);
  return cells;
}

bool CursorOnScreen(const Console& console) {
  return console.CursorRow() >= 1 && console.CursorRow() <= console.Rows() &&
         console.CursorColumn() >= 1 && console.CursorColumn() <= console.Columns();
}

// The prompt ends in column 33 of an 80-column screen; the terminal then
// shrinks below that while the (still empty) line is edited.
TEST(ConsoleRegression, BreakOnAnEmptyLineAfterTheScreenShrankBelowThePrompt) {
  struct Row {
    const char* name;
    ScreenSize shrunk;
  };
  const Row rows[] = {
      {"2 x 10", {2, 10}},
      {"3 x 7", {3, 7}},
      {"1 x 1", {1, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ResizingDevice device({ResizeTo(row.shrunk.rows, row.shrunk.columns), Press(CharKey(3))});
    Console console(device);
    EXPECT_THROW(console.LineInput("New Path of Astorb.Date File  ", true), BreakRequested);
    EXPECT_TRUE(CursorOnScreen(console))
        << "cursor at " << console.CursorRow() << "," << console.CursorColumn();
    if (row.shrunk.rows * row.shrunk.columns >= 7) {
      EXPECT_NE(AllCells(console.GetScreen()).find("*Break*"), std::string::npos)
          << AllCells(console.GetScreen());
    }
  }
}

// The prompt stands on row 2 (after one answer); the terminal then loses
// all but one row while the empty line is edited.
TEST(ConsoleRegression, BreakOnAnEmptyLineAfterTheRowsShrankAboveThePrompt) {
  ResizingDevice device({Press(CharKey(13)), ResizeTo(1, 300), Press(CharKey(3))});
  Console console(device);
  EXPECT_EQ(console.LineInput("", true), "");
  EXPECT_THROW(console.LineInput("New Path of Astorb.Date File  ", true), BreakRequested);
  EXPECT_TRUE(CursorOnScreen(console))
      << "cursor at " << console.CursorRow() << "," << console.CursorColumn();
  EXPECT_NE(AllCells(console.GetScreen()).find("*Break*"), std::string::npos)
      << AllCells(console.GetScreen());
}

// The same shrink ended by Enter, and by a typed character and Ctrl+C:
// these already behaved, and stay so.
TEST(ConsoleRegression, EnterOrBreakAfterTheScreenShrankKeepsTheCursorOnIt) {
  {
    ResizingDevice device({ResizeTo(2, 10), Press(CharKey(13))});
    Console console(device);
    EXPECT_EQ(console.LineInput("New Path of Astorb.Date File  ", true), "");
    EXPECT_TRUE(CursorOnScreen(console));
  }
  {
    ResizingDevice device({ResizeTo(2, 10), Press(CharKey('a')), Press(CharKey(3))});
    Console console(device);
    EXPECT_THROW(console.LineInput("New Path of Astorb.Date File  ", true), BreakRequested);
    EXPECT_TRUE(CursorOnScreen(console));
  }
}

}  // namespace
