// Screen model: cells, cursor with lazy wrap, scrolling text area.
#include "shell/console/screen.h"

#include <algorithm>
#include <cassert>

// Keeps the screen as one row-by-row array of characters, with at least one row and one column,
// and a 1-based cursor that stays inside it. PutRun fills cells up to the right edge and leaves a
// wrap pending there; the next text settles it through LineBreak, which moves down or scrolls the
// text area. Resize rebuilds the array and moves the cursor along with its row.
Screen::Screen(int rows, int columns)
    : rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)),
      cells_(static_cast<size_t>(rows_) * columns_, ' ') {}

void Screen::Clear() {
  std::fill(cells_.begin(), cells_.end(), ' ');
  SetCursor(1, 1);
}

// A call without the last argument also drops a pending wrap, so the next character lands exactly
// here.
void Screen::SetCursor(int row, int column, bool wrap_pending) {
  assert(row >= 1 && row <= rows_ && column >= 1 && column <= columns_);
  row_ = row;
  column_ = column;
  wrap_pending_ = wrap_pending;
}

void Screen::NextRow() {
  // Below the text area's last row the text area scrolls; a cursor on the
  // bottom row (outside it) comes back to the text area's last row.
  if (row_ >= TextBottom()) {
    ScrollUp();
    row_ = TextBottom();
  } else {
    ++row_;
  }
}

void Screen::PutRun(std::string_view text) {
  while (!text.empty()) {
    // Settled before measuring, so the room is at least 1 and each pass makes progress. With 80
    // columns and the cursor at 79, "abc" puts "ab" in this row and "c" in column 1 of the next.
    ResolveWrap();
    const std::size_t room = static_cast<std::size_t>(columns_ - column_ + 1);
    const std::size_t count = text.size() < room ? text.size() : room;
    std::copy_n(text.data(), count,
                cells_.begin() + static_cast<long>(row_ - 1) * columns_ + (column_ - 1));
    text.remove_prefix(count);
    if (count == room) {
      column_ = columns_;
      wrap_pending_ = true;
    } else {
      column_ += static_cast<int>(count);
    }
  }
}

void Screen::LineBreak() {
  wrap_pending_ = false;
  NextRow();
  column_ = 1;
}

void Screen::ResolveWrap() {
  if (wrap_pending_) LineBreak();
}

void Screen::ScrollUp() {
  const int bottom = TextBottom();
  auto row_begin = [&](int row) { return cells_.begin() + static_cast<long>(row - 1) * columns_; };
  // The target starts before the source, so the overlapping forward copy is sound. With a single
  // text row the range is empty and the row is just blanked.
  std::copy(row_begin(2), row_begin(bottom + 1), row_begin(1));
  std::fill(row_begin(bottom), row_begin(bottom + 1), ' ');
}

char Screen::Cell(int row, int column) const {
  assert(row >= 1 && row <= rows_ && column >= 1 && column <= columns_);
  return cells_[static_cast<size_t>(row - 1) * columns_ + (column - 1)];
}

void Screen::SetCell(int row, int column, char c) {
  assert(row >= 1 && row <= rows_ && column >= 1 && column <= columns_);
  cells_[static_cast<size_t>(row - 1) * columns_ + (column - 1)] = c;
}

std::string Screen::RowText(int row) const {
  assert(row >= 1 && row <= rows_);
  auto begin = cells_.begin() + static_cast<long>(row - 1) * columns_;
  return std::string(begin, begin + columns_);
}

int Screen::Resize(int rows, int columns) {
  rows = std::max(rows, 1);
  columns = std::max(columns, 1);
  if (rows == rows_ && columns == columns_) return 0;
  // The cursor's row stays inside the new text area, above the bottom row.
  const int dropped = std::max(row_ - (rows > 1 ? rows - 1 : 1), 0);
  std::vector<char> cells(static_cast<size_t>(rows) * columns, ' ');
  // From 25 rows to 20 with the cursor on row 24, 5 rows are dropped and the cursor ends on row
  // 19, the new text area's last.
  for (int r = 0; r < std::min(rows, rows_ - dropped); ++r) {
    for (int c = 0; c < std::min(columns, columns_); ++c) {
      cells[static_cast<size_t>(r) * columns + c] =
          cells_[static_cast<size_t>(r + dropped) * columns_ + c];
    }
  }
  cells_ = std::move(cells);
  rows_ = rows;
  columns_ = columns;
  row_ -= dropped;
  // A cursor cut off at the right waits at the new edge with a wrap pending, so the next character
  // starts a row instead of overwriting the last column.
  if (column_ > columns_) {
    column_ = columns_;
    wrap_pending_ = true;
  }
  return dropped;
}
