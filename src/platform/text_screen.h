// The 80 x 25 text screen memory of the PC: one character and one attribute
// byte per cell, the cursor, and the video mode (3 colour, 7 monochrome).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace px {

struct Cell {
  uint8_t Ch = ' ';
  uint8_t Attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  static constexpr int Cols = 80;
  static constexpr int Rows = 25;
  static constexpr int CellCount = Cols * Rows;

  TextScreen();

  // A BIOS mode set: clears the screen to grey-on-black spaces and homes the
  // cursor. Mode 7 is monochrome, every other mode is colour text.
  void SetMode(uint8_t mode);
  uint8_t Mode() const { return Mode_; }

  // Cells by 1-based column and row. Screen memory is linear, so column 81
  // of a row is column 1 of the next, as with direct writes on a PC; cells
  // outside the 2000 are ignored (read as a blank).
  Cell Get(int col, int row) const;
  void Put(int col, int row, Cell c);

  const std::array<Cell, CellCount>& Cells() const { return Cells_; }
  void SetCells(const std::array<Cell, CellCount>& cells);

  // 1-based cursor position and its shape (start and end scan line).
  int CursorCol = 1;
  int CursorRow = 1;
  uint8_t CursorStart = 6;
  uint8_t CursorEnd = 7;

  // Grows on every change of the cells; front-ends redraw when it moved.
  uint64_t Generation() const { return Generation_; }

  // The rows as Unicode text, one line per row, for tests and diagnostics.
  std::string DumpRows() const;
  // One row as Unicode text.
  std::string RowText(int row) const;
  // The attributes as two hex digits per cell, one line per row.
  std::string DumpAttrs() const;

 private:
  std::array<Cell, CellCount> Cells_{};
  uint8_t Mode_ = 3;
  uint64_t Generation_ = 1;
};

}  // namespace px
