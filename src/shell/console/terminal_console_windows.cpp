// The Windows console's halves: input events to keys, frames to the
// console window, and the console's state put back on every way out.
#include "shell/console/terminal_console_windows.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/base/code_page_windows.h"
#include "shell/base/signals.h"
#include "shell/base/signals_windows.h"
#include "shell/console/frame.h"
#include "shell/console/key_events_windows.h"

namespace {

// How often the window's size is read when no resize event came (none
// comes while no keys are read, as during a search): as often as frames.
constexpr std::int64_t kSizeCheckIntervalMicroseconds = kFrameIntervalMilliseconds * 1000;
constexpr DWORD kEventsPerRead = 128;

// ---- What the restore hook puts back ----

// Plain data, set before the hook can run: the hook runs on the thread of
// a console control event or in std::terminate.
HANDLE restore_input = nullptr;
DWORD restore_input_mode = 0;
HANDLE restore_output = nullptr;
DWORD restore_output_mode = 0;
CONSOLE_CURSOR_INFO restore_cursor{};
UINT restore_input_cp = 0;
UINT restore_output_cp = 0;
bool restore_scroll_region = false;

// Save the cursor, drop the scroll region (which homes the cursor), bring
// the cursor back: the whole window scrolls again for what comes after.
constexpr std::wstring_view kResetScrollRegion = L"\x1b" L"7\x1b[r\x1b" L"8";

void RestoreConsoleFromSignal() {
  if (restore_input != nullptr) SetConsoleMode(restore_input, restore_input_mode);
  if (restore_output != nullptr) {
    DWORD written = 0;
    if (restore_scroll_region) {
      WriteConsoleW(restore_output, kResetScrollRegion.data(),
                    static_cast<DWORD>(kResetScrollRegion.size()), &written, nullptr);
    }
    SetConsoleMode(restore_output, restore_output_mode);
    SetConsoleCursorInfo(restore_output, &restore_cursor);
  }
  if (restore_input_cp != 0) SetConsoleCP(restore_input_cp);
  if (restore_output_cp != 0) SetConsoleOutputCP(restore_output_cp);
}

}  // namespace

std::int64_t MonotonicMicroseconds() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<std::int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::int64_t>(now.QuadPart / frequency * 1000000 +
                                   now.QuadPart % frequency * 1000000 / frequency);
}

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

ConsoleDrawing ConsoleDrawingFromEnvironment() {
  const char* drawing = std::getenv("VANTREL_CONSOLE_DRAWING");
  if (drawing != nullptr && std::string_view(drawing) == "api") return ConsoleDrawing::kOutputApi;
  return ConsoleDrawing::kSequencesWhereTaken;
}

// ---- WindowsConsoleKeys ----

WindowsConsoleKeys::WindowsConsoleKeys(HANDLE input) : input_(input) {
  if (!GetConsoleMode(input_, &original_mode_)) return;
  DWORD mode = original_mode_;
  // Ctrl+C arrives as a key (character 3), not as an event; nothing is
  // echoed or collected into lines (the program edits the line itself);
  // the console's own key sequences would hide the scan codes.
  mode &= ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                              ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_MOUSE_INPUT);
  // Buffer-size events tell of a resize.
  mode |= ENABLE_WINDOW_INPUT;
  restore_input_mode = original_mode_;
  restore_input = input_;
  SetTerminationRestoreHook(RestoreConsoleFromSignal);
  active_ = SetConsoleMode(input_, mode) != 0;
  SetBreakIsKey(active_);
}

WindowsConsoleKeys::~WindowsConsoleKeys() {
  if (!active_) return;
  SetBreakIsKey(false);
  SetConsoleMode(input_, original_mode_);
  restore_input = nullptr;
}

void WindowsConsoleKeys::TakeBreakKeysFromEvents() {
  for (int n = TakeBreakKeys(); n > 0; --n) keys_.push_back(CharKey(kCharBreak));
}

// Waits up to `timeout_milliseconds` for input events or the wake event,
// then takes every event there is.
WindowsConsoleKeys::Events WindowsConsoleKeys::ReadEvents(DWORD timeout_milliseconds) {
  HANDLE waiting[2] = {input_, SignalWakeEvent()};
  const DWORD count = waiting[1] != nullptr ? 2 : 1;
  const DWORD ready = WaitForMultipleObjects(count, waiting, FALSE, timeout_milliseconds);
  last_read_us_ = MonotonicMicroseconds();
  if (ready == WAIT_TIMEOUT) return Events::kNothing;
  if (ready == WAIT_OBJECT_0 + 1) return Events::kWoken;
  if (ready != WAIT_OBJECT_0) {
    ended_ = true;  // the console is gone
    return Events::kEnded;
  }
  DWORD pending = 0;
  if (!GetNumberOfConsoleInputEvents(input_, &pending)) {
    ended_ = true;
    return Events::kEnded;
  }
  if (pending == 0) return Events::kNothing;
  INPUT_RECORD records[kEventsPerRead];
  DWORD read = 0;
  if (!ReadConsoleInputW(input_, records, std::min(pending, kEventsPerRead), &read)) {
    ended_ = true;
    return Events::kEnded;
  }
  bool any_key = false;
  bool resized = false;
  for (DWORD i = 0; i < read; ++i) {
    if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
      resized = true;
      continue;
    }
    if (records[i].EventType != KEY_EVENT) continue;  // focus, menu, mouse
    const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
    if (const std::optional<Key> key = KeyFromEvent(event)) {
      // A held key repeats; a key release (Alt's) counts once.
      const int repeats = event.bKeyDown ? std::max<int>(event.wRepeatCount, 1) : 1;
      for (int r = 0; r < repeats; ++r) keys_.push_back(*key);
      any_key = true;
    }
  }
  if (resized) resized_ = true;
  if (any_key) return Events::kKeys;
  return resized ? Events::kResized : Events::kNothing;
}

KeyRead WindowsConsoleKeys::NextKey(bool wait) {
  for (;;) {
    TakeBreakKeysFromEvents();
    if (!keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return {KeyStatus::kKey, key};
    }
    if (ended_) return {KeyStatus::kEnd, {}};
    if (!wait) {
      // A polling loop would otherwise ask the console once per record.
      if (MonotonicMicroseconds() - last_read_us_ < kKeyReadIntervalMicroseconds) {
        return {KeyStatus::kNone, {}};
      }
      ReadEvents(0);
      TakeBreakKeysFromEvents();
      if (keys_.empty()) return {ended_ ? KeyStatus::kEnd : KeyStatus::kNone, {}};
      continue;
    }
    switch (ReadEvents(INFINITE)) {
      case Events::kKeys:
      case Events::kNothing:  // only releases, focus or mouse events
        continue;
      case Events::kWoken:
        TakeBreakKeysFromEvents();
        if (!keys_.empty()) continue;
        return {KeyStatus::kNone, {}};  // a termination: the caller looks
      case Events::kResized:
        return {KeyStatus::kNone, {}};  // the caller takes the new size
      case Events::kEnded:
        return {KeyStatus::kEnd, {}};
    }
  }
}

void WindowsConsoleKeys::Discard() {
  FlushConsoleInputBuffer(input_);
  // Keys already taken from the console but not yet asked for go too. A
  // resize event dropped with them is found by the next look at the
  // window's size.
  keys_.clear();
  TakeBreakKeys();
}

bool WindowsConsoleKeys::TakeResize() {
  const bool resized = resized_;
  resized_ = false;
  return resized;
}

// ---- WindowsConsoleScreen ----

WindowsConsoleScreen::WindowsConsoleScreen(HANDLE output, ConsoleDrawing drawing)
    : output_(output), shown_(1, 1) {
  have_mode_ = GetConsoleMode(output_, &original_mode_) != 0;
  GetConsoleCursorInfo(output_, &original_cursor_);
  restore_output_mode = original_mode_;
  restore_cursor = original_cursor_;
  restore_output = output_;
  SetTerminationRestoreHook(RestoreConsoleFromSignal);
  // Processed output for the beep and the final line break; sequences
  // where the console takes them (Windows 10 and later), else the console
  // output API.
  if (have_mode_ && drawing == ConsoleDrawing::kSequencesWhereTaken) {
    sequences_ = SetConsoleMode(output_, original_mode_ | ENABLE_PROCESSED_OUTPUT |
                                             ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    restore_scroll_region = sequences_;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  attributes_ = GetConsoleScreenBufferInfo(output_, &info)
                    ? info.wAttributes
                    : static_cast<WORD>(FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
  ReadWindow();
}

WindowsConsoleScreen::~WindowsConsoleScreen() {
  // Frames drawn with sequences set a scroll region above the bottom row.
  if (sequences_) WriteText(kResetScrollRegion);
  // The next prompt starts on a row of its own below the last screen.
  if (have_frame_ && shown_.CursorColumn() != 1) WriteText(L"\r\n");
  restore_scroll_region = false;
  SetConsoleCursorInfo(output_, &original_cursor_);
  if (have_mode_) SetConsoleMode(output_, original_mode_);
  restore_output = nullptr;
}

void WindowsConsoleScreen::ReadWindow() {
  last_size_check_us_ = MonotonicMicroseconds();
  size_stale_ = false;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return;
  const ScreenSize size{info.srWindow.Bottom - info.srWindow.Top + 1,
                        info.srWindow.Right - info.srWindow.Left + 1};
  if (size.rows < 1 || size.columns < 1) return;
  if (size == size_ && have_frame_) return;  // a window scrolled by hand stays where it was drawn
  size_ = size;
  origin_ = {info.srWindow.Left, info.srWindow.Top};
  have_frame_ = false;
}

ScreenSize WindowsConsoleScreen::Size() {
  if (size_stale_ ||
      MonotonicMicroseconds() - last_size_check_us_ >= kSizeCheckIntervalMicroseconds) {
    ReadWindow();
  }
  return size_;
}

void WindowsConsoleScreen::Show(const Screen& screen, bool waiting) {
  const std::int64_t now = MonotonicMicroseconds();
  if (!waiting && have_frame_ && now - last_frame_us_ < kFrameIntervalMilliseconds * 1000) return;
  if (sequences_) {
    DrawWithSequences(screen);
  } else {
    DrawWithApi(screen);
  }
  shown_ = screen;
  have_frame_ = true;
  last_frame_us_ = now;
}

void WindowsConsoleScreen::WriteText(std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written,
                       nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

void WindowsConsoleScreen::DrawWithSequences(const Screen& screen) {
  const std::string frame =
      BuildFrame(have_frame_ ? &shown_ : nullptr, screen, CellBytes::kSingleByte);
  if (frame.empty()) return;
  WriteText(Utf16FromCp850(frame));
}

// The rows from the first that changed to the last, in one call, so that
// the console never shows half a frame; in the console's colours as the
// program found them; control bytes drawn as '?' as on a terminal.
void WindowsConsoleScreen::DrawWithApi(const Screen& screen) {
  const bool same_size = have_frame_ && shown_.Rows() == screen.Rows() &&
                         shown_.Columns() == screen.Columns();
  int first = 0;
  int last = 0;
  for (int row = 1; row <= screen.Rows(); ++row) {
    if (same_size && shown_.RowText(row) == screen.RowText(row)) continue;
    if (first == 0) first = row;
    last = row;
  }
  if (first == 0 && shown_.CursorRow() == screen.CursorRow() &&
      shown_.CursorColumn() == screen.CursorColumn()) {
    return;
  }
  if (first != 0) {
    const int columns = screen.Columns();
    std::vector<CHAR_INFO> cells(static_cast<size_t>(columns * (last - first + 1)));
    for (int row = first; row <= last; ++row) {
      const std::string text = screen.RowText(row);
      CHAR_INFO* out = cells.data() + static_cast<size_t>((row - first) * columns);
      for (int column = 0; column < columns; ++column) {
        const auto c = static_cast<std::uint8_t>(text[static_cast<size_t>(column)]);
        out[column].Char.UnicodeChar = (c < 0x20 || c == 0x7f) ? L'?' : Utf16FromCp850(c);
        out[column].Attributes = attributes_;
      }
    }
    SMALL_RECT area{origin_.X, static_cast<SHORT>(origin_.Y + first - 1),
                    static_cast<SHORT>(origin_.X + columns - 1),
                    static_cast<SHORT>(origin_.Y + last - 1)};
    WriteConsoleOutputW(output_, cells.data(),
                        COORD{static_cast<SHORT>(columns), static_cast<SHORT>(last - first + 1)},
                        COORD{0, 0}, &area);
  }
  const COORD cursor{static_cast<SHORT>(origin_.X + screen.CursorColumn() - 1),
                     static_cast<SHORT>(origin_.Y + screen.CursorRow() - 1)};
  SetConsoleCursorPosition(output_, cursor);
}

void WindowsConsoleScreen::Beep() { WriteText(L"\a"); }

void WindowsConsoleScreen::SetInsertCursor(bool insert) {
  if (insert == insert_cursor_) return;
  insert_cursor_ = insert;
  // Insert mode shows a full block, as a PC's line editors do; overwrite
  // mode the console's own cursor (a block already: then a thin one).
  CONSOLE_CURSOR_INFO cursor = original_cursor_;
  if (insert) cursor.dwSize = original_cursor_.dwSize < 100 ? 100 : 25;
  cursor.bVisible = TRUE;
  SetConsoleCursorInfo(output_, &cursor);
}

// ---- WindowsConsoleCodePages ----

WindowsConsoleCodePages::WindowsConsoleCodePages()
    : input_(GetConsoleCP()), output_(GetConsoleOutputCP()) {
  restore_input_cp = input_;
  restore_output_cp = output_;
  SetTerminationRestoreHook(RestoreConsoleFromSignal);
  SetConsoleCP(kProgramCodePage);
  SetConsoleOutputCP(kProgramCodePage);
}

WindowsConsoleCodePages::~WindowsConsoleCodePages() {
  if (input_ != 0) SetConsoleCP(input_);
  if (output_ != 0) SetConsoleOutputCP(output_);
  restore_input_cp = 0;
  restore_output_cp = 0;
}
