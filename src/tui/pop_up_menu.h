// The pop-up menu: a framed list of items with a selection bar moved by
// cursor keys, hot keys or the mouse.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text.h"
#include "tui/key_input.h"
#include "tui/win_kit.h"

namespace px {

struct MenuRecord {
  Text Title;
  Text Subtitle;
  std::array<Text, 31> Items{};  // 1..30 used
  int16_t ItemCount = 0;
  uint8_t Columns = 1;
  uint8_t PrefixStyle = 0;
  uint8_t BoxLeft = 0;
  uint8_t BoxTop = 0;
  uint8_t BoxStyle = 0;
  uint8_t HiFore = 15;
  uint8_t HiBack = 4;
  uint8_t LoFore = 7;
  uint8_t LoBack = 1;
  uint8_t FrameFore = 11;
  uint8_t Margin = 0;
  bool AllowEsc = true;
};

// Shows the menu and reads keys until an item is chosen or the menu is left.
// Choice: in, the item selected first; out, the item under the bar.
// Cancelled: 1 when left without a choice, 0 when an item was chosen.
void ShowMenu(WinKit& win, KeyInput& keys, const MenuRecord& menu, bool keepScreen, int16_t& choice,
              int16_t& cancelled);

}  // namespace px
