/*
 * Keeps one pointer position within 0..639 by 0..199, however it is moved, and reports it with the
 * buttons.
 */
#include "platform/mouse.h"

#include <algorithm>

namespace px {

uint16_t Mouse::Reset() {
  if (!Installed) return 0;
  X_ = 320;
  Y_ = 100;
  return 0xFFFF;
}

void Mouse::Read(uint16_t& buttons, int16_t& x, int16_t& y) const {
  buttons = Installed ? Buttons_ : 0;
  x = X_;
  y = Y_;
}

void Mouse::SetPosition(int16_t x, int16_t y) {
  X_ = std::clamp<int16_t>(x, 0, MaxX);
  Y_ = std::clamp<int16_t>(y, 0, MaxY);
}

void Mouse::MoveBy(int dx, int dy) {
  // The sum is clamped as an int before narrowing: 630 + 20 gives 639.
  X_ = static_cast<int16_t>(std::clamp(X_ + dx, 0, static_cast<int>(MaxX)));
  Y_ = static_cast<int16_t>(std::clamp(Y_ + dy, 0, static_cast<int>(MaxY)));
}

}  // namespace px
