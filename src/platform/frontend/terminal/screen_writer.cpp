/*
 * Diffs a grid of cells against a remembered copy of what was last sent and returns escape
 * sequences for the differences. Update resolves each attribute to a colour pair, skips cells
 * equal to the copy, moves the cursor only when it is not already in place, and has AppendPen send
 * a colour change when needed. Copy and pen carry over between calls, so the returned bytes must
 * reach the terminal complete and in order.
 */
#include "platform/frontend/terminal/screen_writer.h"

#include <string_view>

#include "platform/cp437.h"
#include "platform/vga_palette.h"

namespace px {
namespace {

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

bool Blank(uint8_t ch) { return ch == 0 || ch == ' ' || ch == 255; }

}  // namespace

ColourDepth ColourDepthFromEnvironment(const char* colorterm) {
  std::string_view v = colorterm ? colorterm : "";
  return v == "truecolor" || v == "24bit" ? ColourDepth::TrueColour : ColourDepth::Ansi16;
}

// Swaps bits 0 and 2 and keeps bits 1 and 3: VGA 1 gives 4, 6 gives 3, 12 gives 9.
int VgaToAnsi(int vga) {
  int rgb = ((vga & 1) << 2) | (vga & 2) | ((vga & 4) >> 2);
  return rgb | (vga & 8);
}

std::string ScreenWriter::Pen(int fore, int back) const {
  std::string out = "\x1b[";
  if (Depth_ == ColourDepth::TrueColour) {
    const Rgb& f = VgaPalette[fore & 15];
    const Rgb& b = VgaPalette[back & 15];
    out += "38;2;";
    AppendNumber(out, f.R);
    out += ';';
    AppendNumber(out, f.G);
    out += ';';
    AppendNumber(out, f.B);
    out += ";48;2;";
    AppendNumber(out, b.R);
    out += ';';
    AppendNumber(out, b.G);
    out += ';';
    AppendNumber(out, b.B);
  } else {
    int f = VgaToAnsi(fore & 15);
    int b = VgaToAnsi(back & 15);
    // Bright colours have their own SGR range: VGA 12 maps to 9, so bit 3 selects 90 and the low
    // bits add 1, giving 91.
    AppendNumber(out, (f & 8 ? 90 : 30) + (f & 7));
    out += ';';
    AppendNumber(out, (b & 8 ? 100 : 40) + (b & 7));
  }
  out += 'm';
  return out;
}

void ScreenWriter::AppendPen(std::string& out, int fore, int back) {
  if (fore == PenFore_ && back == PenBack_) return;
  // With the pen unknown, both colours must be sent, since neither can be assumed to be set
  // already.
  if (PenFore_ < 0 || (fore != PenFore_ && back != PenBack_)) {
    out += Pen(fore, back);
  } else {
    // Only one of the two changed: the shorter sequence for that one alone.
    std::string both = Pen(fore, back);
    std::string one = "\x1b[";
    if (Depth_ == ColourDepth::TrueColour) {
      const Rgb& c = VgaPalette[(fore != PenFore_ ? fore : back) & 15];
      one += fore != PenFore_ ? "38;2;" : "48;2;";
      AppendNumber(one, c.R);
      one += ';';
      AppendNumber(one, c.G);
      one += ';';
      AppendNumber(one, c.B);
    } else if (fore != PenFore_) {
      int f = VgaToAnsi(fore & 15);
      AppendNumber(one, (f & 8 ? 90 : 30) + (f & 7));
    } else {
      int b = VgaToAnsi(back & 15);
      AppendNumber(one, (b & 8 ? 100 : 40) + (b & 7));
    }
    one += 'm';
    out += one.size() < both.size() ? one : both;
  }
  PenFore_ = fore;
  PenBack_ = back;
}

void ScreenWriter::Invalidate() {
  Valid_ = false;
  PenFore_ = -1;
  PenBack_ = -1;
}

std::string ScreenWriter::Update(const std::array<Cell, TextScreen::CellCount>& cells,
                                 bool blinkOn) {
  std::string out;
  bool blink = false;
  int curRow = 0;  // where the terminal's cursor is; 0: unknown
  int curCol = 0;
  for (int row = 1; row <= TextScreen::Rows; ++row) {
    for (int col = 1; col <= TextScreen::Cols; ++col) {
      int i = (row - 1) * TextScreen::Cols + (col - 1);
      const Cell& c = cells[i];
      Shown s;
      s.Ch = c.Ch;
      s.Fore = c.Attr & 15;
      if (c.Attr & 0x80) {
        s.Back = (c.Attr >> 4) & 7;
        // Tested before the off phase makes both colours equal, and before unchanged cells are
        // skipped; otherwise HasBlink_ would drop out and the blinking would stop.
        if (!Blank(c.Ch) && s.Fore != s.Back) blink = true;
        if (!blinkOn) s.Fore = s.Back;
      } else {
        s.Back = (c.Attr >> 4) & 15;
      }
      // Resolved colours are compared, so a phase change alone rewrites only cells with the blink
      // bit.
      if (Valid_ && Shown_[i] == s) continue;
      Shown_[i] = s;

      if (curRow != row || curCol != col) {
        out += "\x1b[";
        if (curRow == row && curCol > 0 && curCol < col) {
          // Same row, a few cells further: move right instead of addressing.
          if (col - curCol > 1) AppendNumber(out, col - curCol);
          // From column 6 to 9 this sends 3C; a single step omits the number, which defaults to 1.
          out += 'C';
        } else {
          AppendNumber(out, row);
          if (col > 1) {
            out += ';';
            AppendNumber(out, col);
          }
          out += 'H';
        }
      }
      AppendPen(out, s.Fore, s.Back);
      AppendUtf8(out, Cp437ToUnicode(s.Ch));
      curRow = row;
      // At the last column the cursor stays put or wraps, by the terminal's
      // settings: it counts as unknown.
      curCol = col < TextScreen::Cols ? col + 1 : 0;
      // Row 0 matches no real row, so the next changed cell is addressed absolutely.
      if (curCol == 0) curRow = 0;
    }
  }
  Valid_ = true;
  HasBlink_ = blink;
  return out;
}

}  // namespace px
