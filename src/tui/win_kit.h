// The text-window kit: direct writes into the 80 x 25 text screen, frames,
// ten screen slots and a stack of ten windows. Positions are 1-based, column
// first; nothing is clipped and no write moves the cursor.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/text.h"

namespace px {

// The kit's fatal stop, after its line was shown for 5 seconds. Only main
// catches it: it restores the terminal, prints Line and ends with code 0.
struct FatalStop {
  std::string Line;
};

class WinKit {
 public:
  static constexpr int MaxScreens = 10;
  static constexpr int MaxWindows = 10;

  explicit WinKit(Machine& m) : M_(m) {}

  // Screen detection at start-up: sets ScreenSegment from the video mode.
  void Init();
  uint16_t ScreenSegment = 0xB800;

  static uint8_t ComposeAttribute(uint8_t fore, uint8_t back);
  static Text RepeatChar(int count, uint8_t ch);

  void PutString(int col, int row, uint8_t attr, std::string_view text);
  void PutText(int col, int row, uint8_t fore, uint8_t back, std::string_view text);
  void PutTextCentred(int row, uint8_t fore, uint8_t back, std::string_view text);
  void PutTextBetween(int left, int right, int row, uint8_t fore, uint8_t back, std::string_view text);
  void ClearRect(int left, int top, int right, int bottom, uint8_t fore, uint8_t back);
  void FillRect(int left, int top, int right, int bottom, uint8_t fore, uint8_t back, uint8_t ch);
  void DrawFrame(int left, int top, int right, int bottom, uint8_t fore, uint8_t back, uint8_t style);
  void DrawFilledFrame(int left, int top, int right, int bottom, uint8_t fore, uint8_t back, uint8_t style);

  void StoreScreen(int slot);
  void RecallScreen(int slot);

  void OpenWindow(int left, int top, int right, int bottom, uint8_t fore, uint8_t back, uint8_t style);
  void CloseWindow();

  // The machine whose screen the kit writes.
  Machine& Host() { return M_; }

 private:
  [[noreturn]] void Fatal(std::string_view text);

  struct Slot {
    std::array<Cell, TextScreen::CellCount> Cells{};
    int CursorCol = 1, CursorRow = 1;
    uint8_t CursorStart = 6, CursorEnd = 7;
  };
  struct Window {
    int Left, Top, Right, Bottom;
    std::vector<Cell> Covered;
    int CursorCol, CursorRow;
  };

  Machine& M_;
  std::array<std::optional<Slot>, MaxScreens> Slots_{};
  std::vector<Window> Windows_;
};

}  // namespace px
