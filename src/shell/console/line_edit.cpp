// The editing key table and the item rule.
#include "shell/console/line_edit.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// Turns one key at a time into a change of a LineEdit and an outcome that tells the caller what to
// do next. ApplyEditKey passes extended keys to a scan-code table and looks up the others in its
// own; both lead to the same helpers, and whatever adds characters goes through TypeText, where
// the length limit is checked. The helpers index the line by the position, so it must stay between
// 0 and the line's length. TakeItem stands apart: it extracts the answer from a line and touches
// no edit state.
bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Overwrite replaces from the position on and extends the line at its end;
// insert shifts the rest right. Refused as a whole when the line would grow
// past its limit.
EditOutcome TypeText(LineEdit& edit, std::string_view text) {
  const int n = static_cast<int>(text.size());
  const int length = static_cast<int>(edit.line.size());
  const int new_length = edit.insert ? length + n : std::max(length, edit.position + n);
  // Tested before the line is touched, so a refusal leaves text and position as they were: with
  // 254 characters and the position at the end, two more would make 256, and neither goes in.
  if (new_length > kMaxLineLength) return EditOutcome::kBeep;
  if (edit.insert) {
    edit.line.insert(static_cast<size_t>(edit.position), text);
  } else {
    // Grows the line when the text runs past its end and never shortens it: "abcd" at 3 with "xyz"
    // becomes 6 long, and the replacement then gives "abcxyz".
    edit.line.resize(static_cast<size_t>(std::max(length, edit.position + n)));
    edit.line.replace(static_cast<size_t>(edit.position), text.size(), text);
  }
  edit.position += n;
  return EditOutcome::kEdited;
}

EditOutcome DeleteUnderCursor(LineEdit& edit) {
  if (edit.position < static_cast<int>(edit.line.size())) {
    edit.line.erase(static_cast<size_t>(edit.position), 1);
  }
  return EditOutcome::kEdited;
}

EditOutcome Backspace(LineEdit& edit) {
  // With nothing to the left, the key deletes forward instead; on an empty line that changes
  // nothing and still does not beep.
  if (edit.position == 0) return DeleteUnderCursor(edit);
  --edit.position;
  edit.line.erase(static_cast<size_t>(edit.position), 1);
  return EditOutcome::kEdited;
}

EditOutcome Left(LineEdit& edit) {
  if (edit.position > 0) --edit.position;
  return EditOutcome::kEdited;
}

EditOutcome Right(LineEdit& edit) {
  if (edit.position < static_cast<int>(edit.line.size())) {
    ++edit.position;
    return EditOutcome::kEdited;
  }
  // At the end of the line the key types a blank, so the line grows by one; at the limit this is
  // what beeps.
  return TypeText(edit, " ");
}

// Skips separators to the left, then the word before them, to land on a word's first character: in
// "ab, cd" from 4 back to 2, then to 0.
EditOutcome WordLeft(LineEdit& edit) {
  int p = edit.position;
  while (p > 0 && !IsWordChar(edit.line[static_cast<size_t>(p - 1)])) --p;
  while (p > 0 && IsWordChar(edit.line[static_cast<size_t>(p - 1)])) --p;
  edit.position = p;
  return EditOutcome::kEdited;
}

// Leaves the current word, then the separators after it: in "ab, cd" from 0 to 2, then on to 4.
// The last word leads to the line's end.
EditOutcome WordRight(LineEdit& edit) {
  const int length = static_cast<int>(edit.line.size());
  int p = edit.position;
  while (p < length && IsWordChar(edit.line[static_cast<size_t>(p)])) ++p;
  while (p < length && !IsWordChar(edit.line[static_cast<size_t>(p)])) ++p;
  edit.position = p;
  return EditOutcome::kEdited;
}

EditOutcome DeleteToEnd(LineEdit& edit) {
  edit.line.resize(static_cast<size_t>(edit.position));
  return EditOutcome::kEdited;
}

EditOutcome DeleteLine(LineEdit& edit) {
  edit.line.clear();
  edit.position = 0;
  return EditOutcome::kEdited;
}

EditOutcome ToggleInsert(LineEdit& edit) {
  edit.insert = !edit.insert;
  return EditOutcome::kInsertToggled;
}

EditOutcome Tab(LineEdit& edit) {
  // Counted from the start of the line, not the screen: the prompt's width
  // does not matter. Always at least one blank.
  const int blanks = 8 - edit.position % 8;
  // Typed like any text, so overwrite mode blanks out the characters passed over. At 248 the 8
  // blanks would reach 256, so the key beeps and adds none.
  return TypeText(edit, std::string(static_cast<size_t>(blanks), ' '));
}

EditOutcome ExtendedKeyEdit(LineEdit& edit, std::uint8_t scan) {
  switch (scan) {
    case kScanDel: return DeleteUnderCursor(edit);
    case kScanLeft: return Left(edit);
    case kScanRight: return Right(edit);
    case kScanHome: edit.position = 0; return EditOutcome::kEdited;
    case kScanEnd: edit.position = static_cast<int>(edit.line.size()); return EditOutcome::kEdited;
    case kScanCtrlLeft: return WordLeft(edit);
    case kScanCtrlRight: return WordRight(edit);
    case kScanCtrlEnd: return DeleteToEnd(edit);
    case kScanIns: return ToggleInsert(edit);
    case kScanF11:
    case kScanF12: return EditOutcome::kEdited;
    default:
      if (scan >= kScanF1 && scan <= kScanF10) return EditOutcome::kEdited;
      // Up, Down, Ctrl+Home, Ctrl+PgDn, Ctrl+2 and the rest.
      return EditOutcome::kBeep;
  }
}

}  // namespace

EditOutcome ApplyEditKey(LineEdit& edit, Key key) {
  // The code of an extended key is a scan code; in the table below the same number would pick
  // another key or be typed as text.
  if (key.extended) return ExtendedKeyEdit(edit, key.code);
  switch (key.code) {
    case kCharEnter: return EditOutcome::kEnter;
    case kCharBreak: return EditOutcome::kBreak;
    case kCharBackspace: return Backspace(edit);
    case kCharCtrlBackspace: return DeleteUnderCursor(edit);
    case 29: return Left(edit);       // Ctrl+]
    case 28: return Right(edit);      // Ctrl+backslash
    case 11: edit.position = 0; return EditOutcome::kEdited;  // Ctrl+K
    case 14: edit.position = static_cast<int>(edit.line.size()); return EditOutcome::kEdited;  // Ctrl+N
    case 2: return WordLeft(edit);    // Ctrl+B
    case 6: return WordRight(edit);   // Ctrl+F
    case 5: return DeleteToEnd(edit); // Ctrl+E
    case kCharEsc:
    case 21: return DeleteLine(edit); // Ctrl+U
    case 18: return ToggleInsert(edit);  // Ctrl+R
    case kCharTab: return Tab(edit);
    case 10: return EditOutcome::kEdited;  // Ctrl+J: ignored
    case 20: return EditOutcome::kEdited;  // Ctrl+T: no effect on the line
    case 7:                                // Ctrl+G
    case 12: return EditOutcome::kBeep;    // Ctrl+L
    default: {
      const char c = static_cast<char>(key.code);
      return TypeText(edit, std::string_view(&c, 1));
    }
  }
}

std::optional<std::string> TakeItem(std::string_view line) {
  auto is_skipped = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  size_t i = 0;
  while (i < line.size() && is_skipped(line[i])) ++i;
  std::string answer;
  if (i < line.size() && line[i] == '"') {
    const size_t close = line.find('"', i + 1);
    // Without a closing quote the rest is the answer as it stands, trailing spaces included, and
    // the check for leftovers is not reached.
    if (close == std::string_view::npos) return std::string(line.substr(i + 1));
    answer = line.substr(i + 1, close - i - 1);
    i = close + 1;
  } else {
    size_t end = line.find(',', i);
    if (end == std::string_view::npos) end = line.size();
    answer = line.substr(i, end - i);
    while (!answer.empty() && answer.back() == ' ') answer.pop_back();
    // Stays on the comma, which is not skipped below, so even "a," is rejected. A blank line
    // arrives here at its end and gives an empty answer, not nullopt.
    i = end;
  }
  while (i < line.size() && is_skipped(line[i])) ++i;
  if (i != line.size()) return std::nullopt;
  return answer;
}
