#include "tui/key_input.h"

namespace px {
namespace {

// The pointer is parked on the last pixel of the cell at column 40, row 13,
// so that any movement of more than a cell or so shows as a direction.
constexpr int16_t ParkX = 319;
constexpr int16_t ParkY = 103;
// The 0-based cell that the movement thresholds are measured from.
constexpr int CentreCol = 40;
constexpr int CentreRow = 13;
constexpr int CellPixels = 8;
constexpr int ButtonPauseMs = 150;

constexpr uint16_t LeftBit = 1;
constexpr uint16_t RightBit = 2;

}  // namespace

void KeyInput::InitKeyInput() {
  MousePresent = M_.Pointer.Reset() != 0;
  if (MousePresent) MouseDeadZone = 1;
}

bool KeyInput::KeyWaiting() { return M_.KeyPressed(); }

uint8_t KeyInput::ReadKeyCode() {
  if (MousePresent) M_.Pointer.SetPosition(ParkX, ParkY);
  for (;;) {
    uint8_t code = 0;
    bool fromMouse = false;
    // Wait for a mouse code or a key, blocking in the front-end between looks.
    for (;;) {
      if (MousePresent) {
        uint16_t buttons = 0;
        int16_t x = 0, y = 0;
        M_.MouseRead(buttons, x, y);
        int c = x / CellPixels;
        int r = y / CellPixels;
        uint16_t b = buttons & (LeftBit | RightBit);
        if (b == LeftBit) code = MouseLeftButton;
        else if (b == RightBit) code = MouseRightButton;
        if (r - CentreRow > 1) code = MouseDown;
        else if (CentreRow - r > 1) code = MouseUp;
        else if (c - CentreCol > MouseDeadZone) code = MouseRight;
        else if (CentreCol - c > MouseDeadZone) code = MouseLeft;
        fromMouse = code != 0;
      }
      if (fromMouse || KeyWaiting()) break;
      M_.Idle();
    }
    if (fromMouse) {
      // A mouse code wins; a waiting key stays queued for the next call.
      if (code == MouseLeftButton || code == MouseRightButton) M_.Delay(ButtonPauseMs);
      return code;
    }
    uint8_t ch = M_.ReadKey();
    if (ch != 0) return ch;
    uint8_t scan = M_.ReadKey();
    if (scan <= 127) return static_cast<uint8_t>(128 + scan);
    // An extended key outside the code range is dropped; look again.
  }
}

void KeyInput::MouseReset() { (void)M_.Pointer.Reset(); }

void KeyInput::MouseRead(uint16_t& buttons, int16_t& x, int16_t& y) { M_.MouseRead(buttons, x, y); }

void KeyInput::WaitMouseRelease() {
  for (;;) {
    uint16_t buttons = 0;
    int16_t x = 0, y = 0;
    MouseRead(buttons, x, y);
    if (buttons == 0) return;
    // A terminal can lose the release (the pointer left its window with the
    // button down). A key pressed meanwhile stands for it and is used up,
    // and the button counts as up from here on, so input never freezes.
    if (KeyWaiting()) {
      if (M_.ReadKey() == 0) (void)M_.ReadKey();  // an extended key's scan code
      M_.Pointer.SetButtons(0);
      return;
    }
    M_.Idle();
  }
}

void KeyInput::Beep() {
  M_.Sound(800);
  M_.Delay(20);
  M_.Sound(250);
  M_.Delay(5);
  M_.NoSound();
}

}  // namespace px
