// LineInput's editing keys over the line text, the edit position and the
// mode. Pure: Console echoes the result and acts on Enter, Break and Beep.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/console/console_device.h"

constexpr int kMaxLineLength = 255;

struct LineEdit {
  std::string line;
  int position = 0;     // 0 .. line length
  bool insert = false;  // overwrite mode when false
  bool operator==(const LineEdit&) const = default;
};

enum class EditOutcome {
  kEdited,         // the line or position may have changed
  kEnter,          // editing ends; the line is the answer's source
  kBreak,          // Ctrl+C
  kBeep,           // refused key; nothing changed
  kInsertToggled,  // the cursor shape must follow `insert`
};

// One key of the editing table. "ab" at 2, 'c' -> "abc" at 3; "abc" at 0,
// Backspace -> "bc" at 0; "abc" at 3, Tab -> "abc     " at 8.
EditOutcome ApplyEditKey(LineEdit& edit, Key key);

// The item rule: leading blanks, tabs and line feeds skipped; a quoted
// answer runs to the closing quote (or the end); an unquoted one to the
// first comma, trailing spaces removed; anything but blanks, tabs and line
// feeds after it rejects the line (nullopt).
//   "  abc  " -> "abc"; "\"a,b\"" -> "a,b"; "a,b" -> nullopt; "\"a\"b" -> nullopt
std::optional<std::string> TakeItem(std::string_view line);
