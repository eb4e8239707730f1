/*
 * Draws coloured text, filled rectangles and frames into the cells of the machine's text screen,
 * and keeps copies of screen contents to put back later. Whole screens go into numbered slots,
 * while windows form a stack in which each entry holds the cells it covered. Both kinds of copy
 * are charged to the machine's HeapFree count, so what is taken on saving must be given back in
 * the same amount on release. A broken limit ends in Fatal, which throws, so the code after a
 * failed check does not run.
 */
#include "tui/win_kit.h"

#include <algorithm>

namespace px {
namespace {

constexpr uint8_t MonochromeMode = 7;
constexpr int FatalRow = 25;
constexpr int FatalPauseMs = 5000;
constexpr uint8_t FatalAttr = 0x4F;  // white on red, so it cannot be missed

// Bytes a copy of the whole screen takes: a character and an attribute per cell.
constexpr long ScreenCopyBytes = 2L * TextScreen::CellCount;

// The six characters of a frame style: top-left, top-right, bottom-left,
// bottom-right, horizontal, vertical.
struct FrameChars {
  uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};

// Styles 1 to 4 are the line-drawing sets of the PC character set. Any higher number is itself the
// character to draw with, so style 42 gives a box of asterisks.
FrameChars FrameFor(uint8_t style) {
  switch (style) {
    case 0: return {' ', ' ', ' ', ' ', ' ', ' '};
    case 1: return {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
    case 2: return {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
    case 3: return {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA};
    case 4: return {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};
    default: return {style, style, style, style, style, style};
  }
}

// Both edges count: columns 10 to 19 and rows 5 to 7 make 10 x 3 cells, or 60 bytes. A rectangle
// with its edges reversed costs 0.
long WindowBytes(int left, int top, int right, int bottom) {
  long cols = std::max(0, right - left + 1);
  long rows = std::max(0, bottom - top + 1);
  return 2L * cols * rows;
}

}  // namespace

void WinKit::Init() {
  // Mode 7 keeps its screen memory at segment B000, the colour text modes at B800. The directory
  // picker chooses its colours by this value, so it has to be set first.
  ScreenSegment = M_.Screen.Mode() == MonochromeMode ? 0xB000 : 0xB800;
  for (auto& s : Slots_) {
    if (s) M_.HeapFree += ScreenCopyBytes;
    s.reset();
  }
  // Windows still open are dropped without putting their covered cells back; just their memory
  // charge is returned.
  while (!Windows_.empty()) {
    const Window& w = Windows_.back();
    M_.HeapFree += WindowBytes(w.Left, w.Top, w.Right, w.Bottom);
    Windows_.pop_back();
  }
}

uint8_t WinKit::ComposeAttribute(uint8_t fore, uint8_t back) {
  // The background goes in the high four bits: fore 15 on back 1 gives 31, or 0x1F. A fore above
  // 15 would spill into the background.
  return static_cast<uint8_t>((back * 16 + fore) & 0xFF);
}

Text WinKit::RepeatChar(int count, uint8_t ch) {
  // A count out of range becomes 1 and is not clamped to the nearest limit, so both 0 and 81 give
  // a single character.
  if (count < 1 || count > TextScreen::Cols) count = 1;
  return Text(static_cast<std::size_t>(count), static_cast<char>(ch));
}

void WinKit::PutString(int col, int row, uint8_t attr, std::string_view text) {
  // Screen memory is linear: a text running past column 80 goes on at
  // column 1 of the next row, and cells past the last one are dropped.
  for (std::size_t i = 0; i < text.size(); ++i)
    M_.Screen.Put(col + static_cast<int>(i), row, Cell{static_cast<uint8_t>(text[i]), attr});
}

void WinKit::PutText(int col, int row, uint8_t fore, uint8_t back, std::string_view text) {
  PutString(col, row, ComposeAttribute(fore, back), text);
}

void WinKit::PutTextCentred(int row, uint8_t fore, uint8_t back, std::string_view text) {
  PutText(40 - static_cast<int>(text.size()) / 2, row, fore, back, text);
}

void WinKit::PutTextBetween(int left, int right, int row, uint8_t fore, uint8_t back,
                            std::string_view text) {
  int len = static_cast<int>(text.size());
  int width = right - left + 1;
  // Four characters between columns 10 and 20 start at 10 + (11 - 4) / 2 = 13. A text too long for
  // the span starts at the left edge and is not cut.
  int col = len >= width ? left : left + (width - len) / 2;
  PutText(col, row, fore, back, text);
}

void WinKit::ClearRect(int left, int top, int right, int bottom, uint8_t fore, uint8_t back) {
  // Cells past column 80 would land on the next row, so the right edge is cut here; FillRect
  // itself does not do this.
  right = std::min(right, static_cast<int>(TextScreen::Cols));
  FillRect(left, top, right, bottom, fore, back, ' ');
}

void WinKit::FillRect(int left, int top, int right, int bottom, uint8_t fore, uint8_t back,
                      uint8_t ch) {
  Cell c{ch, ComposeAttribute(fore, back)};
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) M_.Screen.Put(col, row, c);
}

void WinKit::DrawFrame(int left, int top, int right, int bottom, uint8_t fore, uint8_t back,
                       uint8_t style) {
  FrameChars f = FrameFor(style);
  uint8_t attr = ComposeAttribute(fore, back);
  auto put = [&](int col, int row, uint8_t ch) { M_.Screen.Put(col, row, Cell{ch, attr}); };
  put(left, top, f.TopLeft);
  put(right, top, f.TopRight);
  put(left, bottom, f.BottomLeft);
  put(right, bottom, f.BottomRight);
  for (int col = left + 1; col < right; ++col) {
    put(col, top, f.Horizontal);
    put(col, bottom, f.Horizontal);
  }
  for (int row = top + 1; row < bottom; ++row) {
    put(left, row, f.Vertical);
    put(right, row, f.Vertical);
  }
}

void WinKit::DrawFilledFrame(int left, int top, int right, int bottom, uint8_t fore, uint8_t back,
                             uint8_t style) {
  DrawFrame(left, top, right, bottom, fore, back, style);
  ClearRect(left + 1, top + 1, right - 1, bottom - 1, fore, back);
}

void WinKit::StoreScreen(int slot) {
  // Slots are numbered from 1, the array from 0.
  if (slot < 1 || slot > MaxScreens) Fatal("1) -- Max_Screens exceeded.");
  std::optional<Slot>& s = Slots_[static_cast<std::size_t>(slot - 1)];
  if (!s) {
    // A slot takes its memory the first time it is used and keeps it.
    if (M_.HeapFree < ScreenCopyBytes) Fatal("?) -- Utterly confused");
    M_.HeapFree -= ScreenCopyBytes;
    s = Slot();  // not emplace(): clang 14 rejects emplace of a nested struct with member initialisers
  }
  const TextScreen& scr = M_.Screen;
  s->Cells = scr.Cells();
  s->CursorCol = scr.CursorCol;
  s->CursorRow = scr.CursorRow;
  s->CursorStart = scr.CursorStart;
  s->CursorEnd = scr.CursorEnd;
}

// The slot stays filled, so one stored screen can be recalled repeatedly.
void WinKit::RecallScreen(int slot) {
  if (slot < 1 || slot > MaxScreens) Fatal("1) -- Max_Screens exceeded.");
  const std::optional<Slot>& s = Slots_[static_cast<std::size_t>(slot - 1)];
  if (!s) Fatal("2) -- Screen not previously saved, cannot Restore.");
  TextScreen& scr = M_.Screen;
  scr.SetCells(s->Cells);
  scr.CursorCol = s->CursorCol;
  scr.CursorRow = s->CursorRow;
  scr.CursorStart = s->CursorStart;
  scr.CursorEnd = s->CursorEnd;
}

void WinKit::OpenWindow(int left, int top, int right, int bottom, uint8_t fore, uint8_t back,
                        uint8_t style) {
  // Both checks come before any change, so a refused window leaves the stack and the heap count as
  // they were.
  if (static_cast<int>(Windows_.size()) >= MaxWindows) Fatal("4) -- Max_Windows exceeded.");
  long bytes = WindowBytes(left, top, right, bottom);
  if (M_.HeapFree < bytes) Fatal("5) -- Insufficient memory to create window.");
  M_.HeapFree -= bytes;
  Window w{left, top, right, bottom, {}, M_.Screen.CursorCol, M_.Screen.CursorRow};
  w.Covered.reserve(static_cast<std::size_t>(bytes / 2));
  // The covered cells must be copied before the frame is drawn over them. CloseWindow reads them
  // back in this same row-by-row order.
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) w.Covered.push_back(M_.Screen.Get(col, row));
  Windows_.push_back(std::move(w));
  DrawFilledFrame(left, top, right, bottom, fore, back, style);
}

// Closes the newest window; with none open it does nothing. Overlapping windows restore correctly
// because they close in the reverse order of opening.
void WinKit::CloseWindow() {
  if (Windows_.empty()) return;
  const Window& w = Windows_.back();
  std::size_t i = 0;
  for (int row = w.Top; row <= w.Bottom; ++row)
    for (int col = w.Left; col <= w.Right; ++col) M_.Screen.Put(col, row, w.Covered[i++]);
  M_.Screen.CursorCol = w.CursorCol;
  M_.Screen.CursorRow = w.CursorRow;
  // The reference w points into the stack, so its size has to be used before pop_back destroys the
  // entry.
  M_.HeapFree += WindowBytes(w.Left, w.Top, w.Right, w.Bottom);
  Windows_.pop_back();
}

void WinKit::Fatal(std::string_view text) {
  std::string line = std::string("Fatal Error (WinTTT No. ") + std::string(text);
  std::string shown = line;
  // Padding to the full 80 columns covers whatever stood on the row, and a longer message is cut
  // there. The exception still carries the whole line.
  shown.resize(TextScreen::Cols, ' ');
  PutString(1, FatalRow, FatalAttr, shown);
  M_.Delay(FatalPauseMs);
  throw FatalStop{line};
}

}  // namespace px
