// Screen model: a grid of character cells, the cursor, and the text area
// (every row but the bottom one) in which output scrolls. Shared by the
// terminal, redirected and scripted consoles; knows nothing of devices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class Screen {
 public:
  explicit Screen(int rows = 25, int columns = 80);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // The last row in which output scrolls.
  int TextBottom() const { return rows_ > 1 ? rows_ - 1 : 1; }

  // 1-based. After a character written in the last column the cursor stays
  // there with a wrap pending: the next character goes to column 1 of the
  // next row, the next line break moves down one row only.
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  bool WrapPending() const { return wrap_pending_; }

  void Clear();
  // Unchecked: the caller tests the bounds.
  void SetCursor(int row, int column, bool wrap_pending = false);
  // Writes the text over the cells from the cursor on, a row's worth at a
  // time, wrapping as above; an empty text leaves a pending wrap pending.
  void PutRun(std::string_view text);
  void LineBreak();
  // Settles a pending wrap now (scrolling if needed), so that the cursor is
  // where the next character will go.
  void ResolveWrap();
  // Scrolls the text area up one row; the freed row is blank.
  void ScrollUp();

  char Cell(int row, int column) const;
  void SetCell(int row, int column, char c);
  // The whole row, `Columns()` characters.
  std::string RowText(int row) const;

  // Keeps what fits at the left. A screen that loses rows below the cursor
  // loses them at the bottom; one that would lose the cursor's row from the
  // text area drops rows at the top instead, as a terminal does, so that
  // the cursor's row (now the text area's last) and those above it stay.
  // Returns the number of rows dropped at the top.
  int Resize(int rows, int columns);

 private:
  void NextRow();

  int rows_;
  int columns_;
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  std::vector<char> cells_;
};
