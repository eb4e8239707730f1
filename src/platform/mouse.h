// The mouse driver (interrupt 33h functions 0, 3 and 4) in text mode: the
// pointer lives in driver pixels, 8 x 8 per text cell, so x is 0..639 and y
// is 0..199. Front-ends move it by relative motion and set the buttons.
#pragma once

#include <cstdint>

namespace px {

class Mouse {
 public:
  static constexpr int16_t MaxX = 639;
  static constexpr int16_t MaxY = 199;

  // Whether a driver is installed; set by the front-end before start-up.
  bool Installed = true;

  // Function 0: resets the driver, centres the pointer and returns the
  // status (0xFFFF installed, 0 none).
  uint16_t Reset();
  // Function 3: buttons (bit 0 left, bit 1 right) and position.
  void Read(uint16_t& buttons, int16_t& x, int16_t& y) const;
  // Function 4: sets the position, kept inside the screen.
  void SetPosition(int16_t x, int16_t y);

  // Front-end side.
  void MoveBy(int dx, int dy);
  void SetButtons(uint16_t buttons) { Buttons_ = buttons; }
  uint16_t Buttons() const { return Buttons_; }

 private:
  int16_t X_ = 320;
  int16_t Y_ = 100;
  uint16_t Buttons_ = 0;
};

}  // namespace px
