#include "platform/graphics.h"

#include "platform/text_screen.h"

namespace px {

uint8_t Graphics::GetPixel(int x, int y) const {
  int sx = x + View_.Left;
  int sy = y + View_.Top;
  if (sx < 0 || sy < 0 || sx >= Width || sy >= Height) return 0;
  return Pixels_[sy * Width + sx];
}

void Graphics::SetViewport(int left, int top, int right, int bottom, bool clip) {
  View_ = Viewport{left, top, right, bottom, clip};
}

}  // namespace px
