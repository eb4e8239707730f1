// The command codes of the main menu, which also tell the reader its output
// (1 anaglyph, 2 white/black, 3 PostScript), and the screen slots that
// several screens share.
#pragma once

#include <cstdint>

namespace px {

// The menu's item numbers, 1..8, in the menu's order.
enum class Command : int16_t {
  // No output at all: the reader only decodes and hands lines to its hook.
  DecodeOnly = 0,
  ViewAnaglyph = 1,
  ViewWhiteBlack = 2,
  WritePostScript = 3,
  ChangeDrive = 4,
  ToggleDepth = 5,
  ToggleColours = 6,
  StepDensity = 7,
  Exit = 8,
};

// The title screen is kept here and recalled before every menu and prompt.
inline constexpr uint8_t TitleSlot = 1;

}  // namespace px
