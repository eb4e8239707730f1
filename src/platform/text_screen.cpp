/*
 * Holds the 2000 cells row after row in one array. Writes that may change them raise a generation
 * number, by which a front-end can tell that a redraw is due. The dump methods read through Get
 * and turn cells into text.
 */
#include "platform/text_screen.h"

#include "platform/cp437.h"

namespace px {

TextScreen::TextScreen() { SetMode(3); }

void TextScreen::SetMode(uint8_t mode) {
  Mode_ = mode;
  Cells_.fill(Cell{});
  CursorCol = 1;
  CursorRow = 1;
  ++Generation_;
}

Cell TextScreen::Get(int col, int row) const {
  // Column 81 of row 1 gives index 80, the first cell of row 2.
  int i = (row - 1) * Cols + (col - 1);
  if (i < 0 || i >= CellCount) return Cell{};
  return Cells_[i];
}

void TextScreen::Put(int col, int row, Cell c) {
  int i = (row - 1) * Cols + (col - 1);
  if (i < 0 || i >= CellCount) return;
  // Rewriting an equal cell leaves the generation alone, so it prompts no redraw.
  if (Cells_[i] == c) return;
  Cells_[i] = c;
  ++Generation_;
}

void TextScreen::SetCells(const std::array<Cell, CellCount>& cells) {
  Cells_ = cells;
  ++Generation_;
}

std::string TextScreen::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= Cols; ++c) AppendUtf8(s, Cp437ToUnicode(Get(c, row).Ch));
  return s;
}

std::string TextScreen::DumpRows() const {
  std::string s;
  for (int r = 1; r <= Rows; ++r) {
    s += RowText(r);
    s += '\n';
  }
  return s;
}

std::string TextScreen::DumpAttrs() const {
  static const char* kHex = "0123456789ABCDEF";
  std::string s;
  for (int r = 1; r <= Rows; ++r) {
    for (int c = 1; c <= Cols; ++c) {
      uint8_t a = Get(c, r).Attr;
      // High nibble first, so attribute 0x1F prints as 1F.
      s += kHex[a >> 4];
      s += kHex[a & 15];
    }
    s += '\n';
  }
  return s;
}

}  // namespace px
