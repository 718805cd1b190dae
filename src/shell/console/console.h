// Console: the screen every routine prints on and the one kind of typed
// answer. Output rules, LineInput editing and the item rule live here once;
// where keys come from and where the screen goes is the ConsoleDevice's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/console/screen.h"

class ConsoleDevice;
struct LineEdit;

class Console {
 public:
  // The device must outlive the Console. The screen model starts blank at
  // the device's size; a device that reports a new size later (a resized
  // terminal) is followed at the next operation.
  explicit Console(ConsoleDevice& device);
  // Shows the last screen (it stays visible after the program).
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Blanks the screen; cursor to row 1, column 1.
  void ClearScreen();
  // Rows 1..screen rows, columns 1..screen width; raises 5 otherwise.
  void MoveCursor(int row, int column);
  // At the cursor, after the fit rule (a text that does not fit the rest of
  // a line that is not empty starts on the next line); wraps and scrolls.
  void PrintText(std::string_view text);
  void PrintLine(std::string_view text = {});
  // " 53 ", "-7 ": the console number text and one blank, as one item.
  void PrintNumber(std::int16_t value);
  void PrintNumber(float value);

  // Prompt (and "? " with the flag), one edited line, the item rule with
  // "Redo from start". Throws BreakRequested on Ctrl+C after "*Break*";
  // raises 62 at the end of redirected input.
  std::string LineInput(std::string_view prompt, bool question_mark);
  // "" when no key waits; one character for a character key; NUL and the
  // scan code for an extended key. Never waits.
  std::string KeyPoll();
  // Drops every key typed so far (nothing to drop in redirected input).
  void DiscardTypedAhead();
  // Shows the screen, then waits for one key and returns it as KeyPoll
  // would. At the end of redirected input the program ends (status 0).
  std::string WaitForKey();
  // Draws the screen now (the program is about to wait).
  void Present();

  // Both standard streams are the console: the closing key prompt is shown.
  bool BothStreamsAreConsole() const;
  // The screen is drawn on a terminal (the device's ShowsScreen).
  bool ShowsScreen() const;

  int CursorRow() const;
  int CursorColumn() const;
  int Rows() const;
  int Columns() const;

  // The screen model as the program has written it so far.
  const Screen& GetScreen() const { return screen_; }

 private:
  void Prepare();
  void Changed();
  void Write(std::string_view text);
  void WriteLineBreak();
  void FitItem(int length);
  std::string EditLine();
  std::string ReadLineOfBytes();
  void EchoLine(const LineEdit& edit);
  void KeepEchoOnScreen();
  void CursorAfterLine(int length);

  ConsoleDevice& device_;
  Screen screen_;
  // Where the echo of the line being edited starts, and how many cells it
  // covered when last drawn (so a shorter line blanks the rest).
  int echo_row_ = 1;
  int echo_column_ = 1;
  int echo_cells_ = 0;
};
