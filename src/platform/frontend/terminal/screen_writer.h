// The text screen as terminal output: compares the 80 x 25 cells with what
// the terminal shows already and produces the escape sequences and UTF-8
// characters for the cells that changed, and nothing for the others. Pure:
// it returns bytes and never writes them itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/text_screen.h"

namespace px {

enum class ColourDepth {
  Ansi16,     // the 16 ANSI colours, in the terminal's own palette
  TrueColour  // 24-bit colour, the exact VGA palette
};

// COLORTERM=truecolor or 24bit offers 24-bit colour; everything else gets 16.
ColourDepth ColourDepthFromEnvironment(const char* colorterm);

// The ANSI colour number (0..7, +8 bright) that shows VGA colour vga (0..15):
// the VGA counts blue, green, red from bit 0, ANSI counts red, green, blue.
int VgaToAnsi(int vga);

class ScreenWriter {
 public:
  explicit ScreenWriter(ColourDepth depth) : Depth_(depth) {}

  // The bytes that make the terminal show cells, drawn at the top left.
  // blinkOn is the blink phase: attribute bit 7 blinks the character (on a
  // background of bits 4..6 only), and while the phase is off the character
  // takes the background colour, as a VGA shows it.
  std::string Update(const std::array<Cell, TextScreen::CellCount>& cells, bool blinkOn);

  // The terminal's content, pen and cursor are unknown (cleared, resized,
  // overwritten): the next Update draws every cell.
  void Invalidate();

  // Whether the screen last drawn has a cell that blinks visibly, so the
  // front-end knows to wake up for the blink phase.
  bool HasBlink() const { return HasBlink_; }

  // The SGR sequence that selects foreground and background (VGA numbers).
  std::string Pen(int fore, int back) const;

 private:
  struct Shown {
    uint8_t Ch = 0;
    uint8_t Fore = 0;
    uint8_t Back = 0;
    bool operator==(const Shown&) const = default;
  };

  void AppendPen(std::string& out, int fore, int back);

  ColourDepth Depth_;
  std::array<Shown, TextScreen::CellCount> Shown_{};
  bool Valid_ = false;
  int PenFore_ = -1;  // -1: unknown
  int PenBack_ = -1;
  bool HasBlink_ = false;
};

}  // namespace px
