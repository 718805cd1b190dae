// Frames: rows compared whole, drawn with cursor positioning and erase.
#include "shell/console/frame.h"

#include <string_view>

namespace {

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendCursorTo(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

// Length of the UTF-8 sequence that starts at text[i], 0 when none does.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const size_t n = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (n == 0 || (lead >= 0xf5) || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return 0;
  }
  return n;
}

// Cells hold bytes. Control bytes, and bytes that are no UTF-8 character,
// are drawn as '?': typed or read text never moves the terminal's cursor
// or changes its modes. A UTF-8 character typed as several bytes takes as
// many cells here as bytes but fewer columns on the terminal, so the next
// cell is placed by column.
void AppendRow(std::string& out, const Screen& screen, int row, CellBytes cells) {
  const std::string text = screen.RowText(row);
  const size_t end = text.find_last_not_of(' ') + 1;  // npos + 1 == 0
  AppendCursorTo(out, row, 1);
  for (size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 || cells == CellBytes::kSingleByte) {
      out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
      continue;
    }
    const size_t n = Utf8Length(text, i);
    if (n == 0) {
      out += '?';
      continue;
    }
    out.append(text, i, n);
    i += n - 1;
    out += "\x1b[";
    AppendNumber(out, static_cast<int>(i) + 2);  // the column of the next cell
    out += 'G';
  }
  if (end < text.size()) out += "\x1b[K";  // erase to the end of the row
}

}  // namespace

std::string BuildFrame(const Screen* before, const Screen& after, CellBytes cells) {
  const bool same_size = before && before->Rows() == after.Rows() &&
                         before->Columns() == after.Columns();
  std::string out;
  bool changed = !same_size;
  if (!same_size && after.Rows() > 1) {
    // Scroll region: the bottom row stays outside the text area.
    out += "\x1b[1;";
    AppendNumber(out, after.TextBottom());
    out += 'r';
  }
  for (int row = 1; row <= after.Rows(); ++row) {
    if (same_size && before->RowText(row) == after.RowText(row)) continue;
    AppendRow(out, after, row, cells);
    changed = true;
  }
  if (!changed && before->CursorRow() == after.CursorRow() &&
      before->CursorColumn() == after.CursorColumn()) {
    return "";
  }
  std::string frame = "\x1b[?25l";  // no cursor flicker across the rows drawn
  frame += out;
  AppendCursorTo(frame, after.CursorRow(), after.CursorColumn());
  frame += "\x1b[?25h";
  return frame;
}
