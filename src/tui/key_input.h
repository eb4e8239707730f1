// The key reader: keys and mouse movement become one-byte codes, so that the
// menu, the picker and the prompts treat the mouse like cursor keys. Also the
// mouse and speaker operations that stand beside it.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "tui/key_codes.h"

namespace px {

class KeyInput {
 public:
  explicit KeyInput(Machine& m) : M_(m) {}

  // The code a caller last read; callers store and clear it.
  uint8_t LastKey = 0;
  bool MousePresent = false;
  // Horizontal dead zone in columns.
  int16_t MouseDeadZone = 0;

  // Once at start-up: mouse reset; with a mouse, dead zone 1.
  void InitKeyInput();
  // Waits for one key or mouse event and returns its code (never 0).
  uint8_t ReadKeyCode();
  // Whether a key is waiting; does not consume it.
  bool KeyWaiting();
  void MouseReset();
  void MouseRead(uint16_t& buttons, int16_t& x, int16_t& y);
  // Reads the mouse until no button is down, or until a key is pressed,
  // which is taken as the release.
  void WaitMouseRelease();
  // 800 Hz for 20 ms, 250 Hz for 5 ms, then silence.
  void Beep();

 private:
  Machine& M_;
};

}  // namespace px
