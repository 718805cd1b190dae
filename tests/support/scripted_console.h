// Scripted console for tests: keys from a script in a readable notation,
// the screen model, cursor, beeps, cursor shape and the printed text stream
// read back by the test.
//
// Notation: plain characters are typed as they stand; "<...>" names a key:
//   <Enter> <Esc> <Tab> <BS> <C-BS> <LF> <Left> <Right> <Up> <Down> <Home>
//   <End> <PgUp> <PgDn> <Ins> <Del> <F1>..<F12> <C-Left> <C-Right> <C-End>
//   <C-Home> <C-PgDn> <C-2>, <C-a>..<C-z> and <C-]> <C-\> for control
//   characters (<C-c> is the break key), <x1B> any byte in hex, <lt> for "<".
// Two markers act on time rather than type a key:
//   <Discard> keys before it were typed ahead: the next DiscardTypedAhead
//             drops them. Without a marker DiscardTypedAhead drops nothing
//             (the script is what the user types when asked).
//   <None>    one KeyPoll finds no key waiting (waits skip the marker).
// When the script runs out, KeyPoll returns ""; a wait for a key or a line
// throws ScriptEnded (in redirected-input mode it behaves as the end of
// redirected input: ProgramEnd{0} at a key wait, ErrorCode 62 at LineInput).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console/console.h"
#include "shell/console/console_device.h"
#include "shell/console/screen.h"

// Thrown when the program waits for a key the script does not have.
struct ScriptEnded {};

struct ScriptItem {
  enum Kind { kKey, kDiscard, kNone } kind = kKey;
  Key key;
  bool operator==(const ScriptItem&) const = default;
};

// The notation above; an unknown name throws std::invalid_argument.
std::vector<ScriptItem> ParseKeyScript(std::string_view notation);

struct ScriptedOptions {
  int rows = 25;
  int columns = 80;
  // BothStreamsAreConsole(): false acts as a run with a redirected stream
  // (the closing key prompt is left out).
  bool console = true;
  // Redirected input: the script is raw bytes (no notation); LineInput takes
  // lines ending at CR, LF or CR LF; keys are single bytes.
  bool redirected_input = false;
};

class ScriptedDevice final : public ConsoleDevice {
 public:
  ScriptedDevice(std::string_view script, ScriptedOptions options);

  void Type(std::string_view script);

  ScreenSize Size() override { return size_; }
  KeyRead NextKey(bool wait) override;
  void DiscardTypedAhead() override;
  bool InputIsLines() const override { return options_.redirected_input; }
  std::optional<std::string> NextLine() override;
  void Show(const Screen& screen, bool waiting) override;
  void Beep() override { ++beeps_; }
  void SetInsertCursor(bool insert) override { insert_cursor_ = insert; }
  void Emit(std::string_view text) override { transcript_.append(text); }
  void EmitLineBreak() override { transcript_.append("\r\n"); }
  bool BothStreamsAreConsole() const override { return options_.console; }

  void Resize(ScreenSize size) { size_ = size; }

 private:
  friend class ScriptedConsole;
  KeyRead NextByte(bool wait);

  ScriptedOptions options_;
  ScreenSize size_;
  std::deque<ScriptItem> items_;
  std::string bytes_;  // redirected-input mode
  size_t byte_position_ = 0;
  bool skip_line_feed_ = false;
  int beeps_ = 0;
  bool insert_cursor_ = false;
  int waits_shown_ = 0;
  std::string transcript_;
};

class ScriptedConsole {
 public:
  explicit ScriptedConsole(std::string_view script = {}, ScriptedOptions options = {});

  Console& console() { return console_; }
  operator Console&() { return console_; }
  ScriptedDevice& device() { return device_; }

  // More keys after those already scripted.
  void Type(std::string_view script) { device_.Type(script); }
  // The next size the console takes over (as after a terminal resize).
  void Resize(int rows, int columns) { device_.Resize({rows, columns}); }

  // Row text without trailing blanks; rows from 1.
  std::string Row(int row) const;
  std::vector<std::string> Rows() const;
  // All rows joined by "\n", trailing empty rows left out.
  std::string ScreenText() const;
  int CursorRow() const { return console_.CursorRow(); }
  int CursorColumn() const { return console_.CursorColumn(); }
  int Beeps() const { return device_.beeps_; }
  bool InsertCursor() const { return device_.insert_cursor_; }
  // Every printed text and echoed answer, line breaks as CR LF: what a run
  // with redirected output writes.
  const std::string& Transcript() const { return device_.transcript_; }
  // Script items not yet taken.
  size_t KeysLeft() const;
  // How often the screen was shown because the program waited.
  int WaitsShown() const { return device_.waits_shown_; }

 private:
  ScriptedDevice device_;
  Console console_;
};
