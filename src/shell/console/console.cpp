// Console: output rules, LineInput with its editing and item rule, key
// reads; all over the ConsoleDevice seam and the Screen model.
#include "shell/console/console.h"

#include <algorithm>
#include <optional>

#include "shell/base/program_end.h"
#include "shell/base/signals.h"
#include "shell/console/console_device.h"
#include "shell/console/line_edit.h"
#include "textconv/error_code.h"
#include "textconv/number_format.h"

std::string KeyText(Key key) {
  if (key.extended) return std::string{'\0', static_cast<char>(key.code)};
  return std::string(1, static_cast<char>(key.code));
}

Console::Console(ConsoleDevice& device)
    : device_(device), screen_(device.Size().rows, device.Size().columns) {}

Console::~Console() { device_.Show(screen_, true); }

// Every operation starts here: a termination signal ends the run between
// two operations, and a resized terminal is taken over for what follows.
void Console::Prepare() {
  CheckTerminationSignal();
  const ScreenSize size = device_.Size();
  if (size.rows != screen_.Rows() || size.columns != screen_.Columns()) {
    // A line being edited moves up with the rows dropped above it.
    echo_row_ = std::max(echo_row_ - screen_.Resize(size.rows, size.columns), 1);
  }
}

void Console::Changed() { device_.Show(screen_, false); }

void Console::Write(std::string_view text) {
  screen_.PutRun(text);
  device_.Emit(text);
}

void Console::WriteLineBreak() {
  screen_.LineBreak();
  device_.EmitLineBreak();
}

// The fit rule: an item longer than the room left on a line that is not
// empty starts on the next line. With a wrap pending the cursor counts as
// standing in the last column, so only a one-character item stays.
void Console::FitItem(int length) {
  if (screen_.CursorColumn() != 1 && screen_.CursorColumn() - 1 + length > screen_.Columns()) {
    WriteLineBreak();
  }
}

void Console::ClearScreen() {
  Prepare();
  screen_.Clear();
  Changed();
}

void Console::MoveCursor(int row, int column) {
  Prepare();
  if (row < 1 || row > screen_.Rows() || column < 1 || column > screen_.Columns()) {
    Raise(ErrorCode::kIllegalFunctionCall);
  }
  screen_.SetCursor(row, column);
  Changed();
}

void Console::PrintText(std::string_view text) {
  Prepare();
  FitItem(static_cast<int>(text.size()));
  Write(text);
  Changed();
}

void Console::PrintLine(std::string_view text) {
  Prepare();
  FitItem(static_cast<int>(text.size()));
  Write(text);
  WriteLineBreak();
  Changed();
}

void Console::PrintNumber(std::int16_t value) { PrintText(ConsoleNumberText(value) + " "); }

void Console::PrintNumber(float value) { PrintText(ConsoleNumberText(value) + " "); }

std::string Console::KeyPoll() {
  Prepare();
  const KeyRead read = device_.NextKey(false);
  if (read.status != KeyStatus::kKey) return "";
  return KeyText(read.key);
}

void Console::DiscardTypedAhead() {
  Prepare();
  device_.DiscardTypedAhead();
}

std::string Console::WaitForKey() {
  Prepare();
  device_.Show(screen_, true);
  for (;;) {
    const KeyRead read = device_.NextKey(true);
    CheckTerminationSignal();
    if (read.status == KeyStatus::kKey) return KeyText(read.key);
    if (read.status == KeyStatus::kEnd) throw ProgramEnd{0};
    Prepare();  // woken without a key (a signal): resize, then wait on
    device_.Show(screen_, true);
  }
}

void Console::Present() { device_.Show(screen_, true); }

bool Console::BothStreamsAreConsole() const { return device_.BothStreamsAreConsole(); }

bool Console::ShowsScreen() const { return device_.ShowsScreen(); }

int Console::CursorRow() const { return screen_.CursorRow(); }
int Console::CursorColumn() const { return screen_.CursorColumn(); }
int Console::Rows() const { return screen_.Rows(); }
int Console::Columns() const { return screen_.Columns(); }

std::string Console::LineInput(std::string_view prompt, bool question_mark) {
  for (;;) {
    Prepare();
    Write(prompt);  // no fit test: a prompt simply wraps
    if (question_mark) Write("? ");
    Changed();
    const std::string line = device_.InputIsLines() ? ReadLineOfBytes() : EditLine();
    WriteLineBreak();
    Changed();
    if (std::optional<std::string> answer = TakeItem(line)) return *answer;
    WriteLineBreak();
    Write("Redo from start");
    WriteLineBreak();
    Changed();
  }
}

// Redirected input: the line's bytes as they stand, no editing keys. The
// line is echoed, so a transcript shows the answer after its prompt.
std::string Console::ReadLineOfBytes() {
  std::optional<std::string> line = device_.NextLine();
  if (!line) Raise(ErrorCode::kInputPastEndOfFile);
  if (line->size() > static_cast<size_t>(kMaxLineLength)) line->resize(kMaxLineLength);
  Write(*line);
  return *line;
}

std::string Console::EditLine() {
  // The echo starts where the next character goes; a wrap pending after the
  // prompt is settled first so that the cursor can stand there.
  screen_.ResolveWrap();
  echo_row_ = screen_.CursorRow();
  echo_column_ = screen_.CursorColumn();
  echo_cells_ = 0;
  LineEdit edit;
  device_.SetInsertCursor(false);
  for (;;) {
    EchoLine(edit);
    device_.Show(screen_, true);
    const KeyRead read = device_.NextKey(true);
    CheckTerminationSignal();
    if (read.status == KeyStatus::kNone) {
      Prepare();  // woken without a key: perhaps a resize
      KeepEchoOnScreen();
      continue;
    }
    if (read.status == KeyStatus::kEnd) {
      device_.SetInsertCursor(false);
      Raise(ErrorCode::kInputPastEndOfFile);
    }
    switch (ApplyEditKey(edit, read.key)) {
      case EditOutcome::kEdited: break;
      case EditOutcome::kBeep: device_.Beep(); break;
      case EditOutcome::kInsertToggled: device_.SetInsertCursor(edit.insert); break;
      case EditOutcome::kEnter:
        device_.SetInsertCursor(false);
        CursorAfterLine(static_cast<int>(edit.line.size()));
        device_.Emit(edit.line);
        return edit.line;
      case EditOutcome::kBreak:
        device_.SetInsertCursor(false);
        CursorAfterLine(static_cast<int>(edit.line.size()));
        device_.Emit(edit.line);
        Write("*Break*");
        device_.Show(screen_, true);
        throw BreakRequested{};
    }
  }
}

// A terminal that shrank may have cut off where the echo started: the line
// then starts afresh at column 1 of the next row, as if the prompt had
// wrapped there.
void Console::KeepEchoOnScreen() {
  echo_row_ = std::min(echo_row_, screen_.Rows());
  if (echo_column_ <= screen_.Columns()) return;
  screen_.SetCursor(echo_row_, screen_.Columns(), true);
  screen_.ResolveWrap();
  echo_row_ = screen_.CursorRow();
  echo_column_ = 1;
  echo_cells_ = 0;
}

// Draws the line from the echo's start, blanks what a longer line covered
// before, scrolls when the line or the cursor runs below the text area, and
// puts the cursor at the edit position.
void Console::EchoLine(const LineEdit& edit) {
  const int columns = screen_.Columns();
  const int length = static_cast<int>(edit.line.size());
  auto row_of = [&](int offset) { return echo_row_ + (echo_column_ - 1 + offset) / columns; };
  while (echo_row_ > 1 && echo_row_ <= screen_.TextBottom() &&
         std::max(row_of(std::max(length - 1, 0)), row_of(edit.position)) > screen_.TextBottom()) {
    screen_.ScrollUp();
    --echo_row_;
  }
  const int cells = std::max(length, echo_cells_);
  for (int i = 0; i < cells; ++i) {
    const int row = row_of(i);
    if (row > screen_.Rows()) break;
    const int column = (echo_column_ - 1 + i) % columns + 1;
    screen_.SetCell(row, column, i < length ? edit.line[static_cast<size_t>(i)] : ' ');
  }
  echo_cells_ = length;
  const int cursor_row = std::min(row_of(edit.position), screen_.Rows());
  screen_.SetCursor(cursor_row, (echo_column_ - 1 + edit.position) % columns + 1);
}

// The cursor as if the line had been written by the output rules: after its
// last character, a wrap pending when that filled the last column.
void Console::CursorAfterLine(int length) {
  const int columns = screen_.Columns();
  if (length == 0) {
    screen_.SetCursor(echo_row_, echo_column_);
    return;
  }
  const int end = echo_column_ - 1 + length;  // cells from the row's start
  int row = echo_row_ + (end - 1) / columns;
  if (row > screen_.Rows()) row = screen_.Rows();
  const int column = (end - 1) % columns + 1;
  if (column == columns) {
    screen_.SetCursor(row, column, true);
  } else {
    screen_.SetCursor(row, column + 1);
  }
}
