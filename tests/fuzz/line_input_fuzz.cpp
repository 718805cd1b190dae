// LineInput and the item rule on arbitrary key streams: typed keys in the
// scripted console's notation, raw redirected bytes, and a device of our own
// that also sends every extended scan code and resizes the screen between
// keys. No crash, every answer at most 255 characters, the cursor on the
// screen, and the item rule's answer a part of the line it came from.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/console/console_device.h"
#include "shell/console/line_edit.h"
#include "shell/console/screen.h"
#include "support/scripted_console.h"
#include "textconv/error_code.h"

namespace {

constexpr std::string_view kKeyNames[] = {
    "Enter", "Esc",    "Tab",     "BS",    "C-BS",   "LF",     "Left",   "Right",
    "Up",    "Down",   "Home",    "End",   "PgUp",   "PgDn",   "Ins",    "Del",
    "F1",    "F5",     "F10",     "F11",   "F12",    "C-Left", "C-Right", "C-End",
    "C-Home", "C-PgDn", "C-2",    "C-]",   "C-\\",   "C-b",    "C-f",    "C-e",
    "C-u",   "C-r",    "C-t",     "C-g",   "C-l",    "C-k",    "C-n",    "C-j",
    "Discard", "None", "xFF",     "lt",
};

// Screens the console may find itself on, the odd ones included.
constexpr ScreenSize kSizes[] = {{25, 80}, {24, 80}, {2, 10}, {1, 1},
                                 {3, 7},   {50, 132}, {25, 40}, {1, 300}};

constexpr int kMaxAnswers = 64;

// Keys and resizes straight from the input: byte 0xFE then a size index is
// a resize (delivered as a wake-up without a key), 0xFF then a byte is an
// extended key with that scan code, 0xFD is a wake-up alone, anything else
// a character key.
class FuzzDevice final : public ConsoleDevice {
 public:
  explicit FuzzDevice(std::string_view bytes) : bytes_(bytes) {}

  ScreenSize Size() override { return size_; }
  KeyRead NextKey(bool wait) override {
    while (at_ < bytes_.size()) {
      const auto b = static_cast<std::uint8_t>(bytes_[at_++]);
      if (b == 0xFE && at_ < bytes_.size()) {
        size_ = kSizes[static_cast<std::uint8_t>(bytes_[at_++]) % std::size(kSizes)];
        return {KeyStatus::kNone, {}};
      }
      if (b == 0xFD) return {KeyStatus::kNone, {}};
      if (b == 0xFF && at_ < bytes_.size()) {
        return {KeyStatus::kKey, ExtendedKey(static_cast<std::uint8_t>(bytes_[at_++]))};
      }
      return {KeyStatus::kKey, CharKey(b)};
    }
    return {wait ? KeyStatus::kEnd : KeyStatus::kNone, {}};
  }
  void DiscardTypedAhead() override {}
  bool InputIsLines() const override { return false; }
  std::optional<std::string> NextLine() override { return std::nullopt; }
  void Show(const Screen& screen, bool) override { CheckScreen(screen); }
  void Beep() override {}
  void SetInsertCursor(bool) override {}
  void Emit(std::string_view) override {}
  void EmitLineBreak() override {}
  bool BothStreamsAreConsole() const override { return true; }

  void CheckScreen(const Screen& screen) const {
    const bool on_screen = screen.CursorRow() >= 1 && screen.CursorRow() <= screen.Rows() &&
                           screen.CursorColumn() >= 1 &&
                           screen.CursorColumn() <= screen.Columns();
    fuzz::Require(on_screen, "the cursor stays on the screen", bytes_);
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  ScreenSize size_{25, 80};
};

// The keys in the scripted console's notation.
std::string Notation(std::string_view bytes) {
  std::string script;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b >= 0xF0 && i + 1 < bytes.size()) {
      script += '<';
      script += kKeyNames[static_cast<std::uint8_t>(bytes[++i]) % std::size(kKeyNames)];
      script += '>';
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<x%02X>", b);
      script += hex;
    }
  }
  return script;
}

void CheckAnswer(const std::string& answer, std::string_view input) {
  fuzz::Require(answer.size() <= 255, "an answer holds at most 255 characters", input);
}

// LineInput again and again until the keys run out or Ctrl+C ends it.
void AnswerAll(Console& console, std::string_view prompt, bool question_mark,
               std::string_view input) {
  for (int i = 0; i < kMaxAnswers; ++i) {
    try {
      CheckAnswer(console.LineInput(prompt, question_mark), input);
    } catch (const ScriptEnded&) {
      return;
    } catch (const BreakRequested&) {
      return;
    } catch (const RaisedError& failure) {
      fuzz::RequireCode(failure.code, {62}, input);  // the end of the keys
      return;
    }
    const bool on_screen = console.CursorRow() >= 1 && console.CursorRow() <= console.Rows() &&
                           console.CursorColumn() >= 1 &&
                           console.CursorColumn() <= console.Columns();
    fuzz::Require(on_screen, "the cursor stays on the screen", input);
  }
}

// The item rule alone: an answer is a run of the line's own characters.
void CheckItemRule(std::string_view line) {
  const std::optional<std::string> item = TakeItem(line);
  if (!item) return;
  fuzz::Require(item->size() <= line.size(), "the answer is no longer than its line", line);
  fuzz::Require(line.find(*item) != std::string_view::npos, "the answer is part of its line",
                line);
  if (!item->empty() && line.find('"') == std::string_view::npos) {
    fuzz::Require(item->find(',') == std::string::npos, "an unquoted answer holds no comma",
                  line);
    fuzz::Require(item->back() != ' ', "an unquoted answer has no trailing blank", line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view all = fuzz::AsText(data, size);
  const std::uint8_t options = data[0];
  const std::string_view keys = all.substr(1);
  const ScreenSize start = kSizes[(options >> 3) % std::size(kSizes)];
  const std::string_view prompt = (options & 4) ? "New Path of Astorb.Date File  " : "";
  const bool question_mark = (options & 8) != 0;

  CheckItemRule(keys);
  switch (options % 3) {
    case 0: {
      ScriptedConsole scripted(Notation(keys),
                               ScriptedOptions{.rows = start.rows, .columns = start.columns});
      AnswerAll(scripted.console(), prompt, question_mark, all);
      break;
    }
    case 1: {
      ScriptedConsole scripted(keys, ScriptedOptions{.rows = start.rows,
                                                     .columns = start.columns,
                                                     .console = false,
                                                     .redirected_input = true});
      AnswerAll(scripted.console(), prompt, question_mark, all);
      break;
    }
    default: {
      FuzzDevice device(keys);
      Console console(device);
      AnswerAll(console, prompt, question_mark, all);
      break;
    }
  }
  return 0;
}
