/*
 * Draws rectangles, bars and bitmap text into an in-memory screen of palette indices, and switches
 * between that screen and the text mode. Initialise needs RegisterDriver to have run first, and
 * SetMode and RestoreTextMode do nothing useful until Initialise has succeeded. Drawing calls read
 * the colour, style and viewport left by the setters, shift their coordinates by the viewport's
 * corner and end in PutPixel or FillClipped. Both raise Generation_ when a pixel really changes.
 * Failures are kept in Result_ until Result reads them.
 */
#include "platform/graphics.h"

#include <algorithm>

#include "platform/screen_fonts.h"
#include "platform/text_screen.h"

namespace px {
namespace {

constexpr int GlyphSize = 8;
constexpr int MaxTextSize = 10;

}  // namespace

int Graphics::RegisterDriver() {
  Registered_ = true;
  return VgaDriver;
}

void Graphics::DetectAdapter(int& driver, int& mode) {
  if (AdapterPresent) {
    driver = VgaDriver;
    mode = VgaHiMode;
    return;
  }
  driver = GraphicsNotDetected;
  mode = 0;
  Result_ = GraphicsNotDetected;
}

// The checks run before any graphics state is touched, so a failed call leaves the mode, settings
// and pixels as they were. With DetectDriver the caller's mode is overwritten by the detected one;
// with VgaDriver it must already be VgaHiMode.
void Graphics::Initialise(int& driver, int& mode, std::string_view driverDir) {
  (void)driverDir;  // drivers are held in memory; no file is ever read
  if (driver == DetectDriver) DetectAdapter(driver, mode);
  if (driver != VgaDriver || !AdapterPresent) {
    driver = GraphicsNotDetected;
    Result_ = GraphicsNotDetected;
    return;
  }
  if (!Registered_) {
    // Without a registered driver the library would look for a driver file
    // in driverDir; there are none.
    driver = GraphicsDriverNotFound;
    Result_ = GraphicsDriverNotFound;
    return;
  }
  if (mode != VgaHiMode) {
    Result_ = GraphicsInvalidMode;
    return;
  }
  // A repeated call while graphics is active keeps the text mode saved by the first one, which
  // RestoreTextMode returns to.
  if (!Active_) TextModeBefore_ = Text_.Mode();
  Initialised_ = true;
  Mode_ = mode;
  Active_ = true;
  ResetSettings();
  ClearScreen();
  Result_ = GraphicsOk;
}

// Reading clears the code, so a caller that needs it twice must keep a copy.
int Graphics::Result() {
  int r = Result_;
  Result_ = GraphicsOk;
  return r;
}

void Graphics::SetMode(int mode) {
  if (!Initialised_) {
    Result_ = GraphicsNotInitialised;
    return;
  }
  if (mode != VgaHiMode) {
    Result_ = GraphicsInvalidMode;
    return;
  }
  Mode_ = mode;
  Active_ = true;
  ResetSettings();
  ClearScreen();
}

void Graphics::RestoreTextMode() {
  // Initialised_ stays set below, which lets SetMode enter graphics again without another
  // Initialise.
  if (!Initialised_ || !Active_) return;
  Active_ = false;
  Text_.SetMode(TextModeBefore_);
}

void Graphics::ResetSettings() {
  View_ = Viewport{};
  Colour_ = 15;
  LineStyle_ = SolidLine;
  LinePattern_ = 0xFFFF;
  LineThickness_ = NormalWidth;
  FillPattern_ = SolidFill;
  FillColour_ = 15;
  Font_ = DefaultFont;
  Direction_ = HorizontalDirection;
  TextSize_ = 1;
  JustifyH_ = LeftText;
  JustifyV_ = TopText;
}

void Graphics::ClearScreen() {
  // A screen that is already blank keeps its generation, so front-ends are not made to redraw it.
  bool dirty = std::any_of(Pixels_.begin(), Pixels_.end(), [](uint8_t p) { return p != 0; });
  if (!dirty) return;
  Pixels_.fill(0);
  ++Generation_;
}

void Graphics::SetLineStyle(int style, unsigned pattern, int thickness) {
  // Everything is checked before anything is stored, so a refused call cannot leave a half-changed
  // style.
  if ((style != SolidLine && style != UserBitLine) || (thickness != NormalWidth && thickness != ThickWidth)) {
    Result_ = GraphicsError;
    return;
  }
  LineStyle_ = style;
  // A solid line gets all sixteen bits set, so StyledLine needs no separate case for it.
  LinePattern_ = style == SolidLine ? 0xFFFFu : (pattern & 0xFFFFu);
  LineThickness_ = thickness;
}

void Graphics::SetFillStyle(int pattern, int colour) {
  if (pattern != EmptyFill && pattern != SolidFill) {
    Result_ = GraphicsError;
    return;
  }
  FillPattern_ = pattern;
  FillColour_ = static_cast<uint8_t>(colour & 15);
}

void Graphics::SetTextStyle(int font, int direction, int size) {
  if (font != DefaultFont || direction != HorizontalDirection) {
    Result_ = GraphicsError;
    return;
  }
  Font_ = font;
  Direction_ = direction;
  TextSize_ = std::clamp(size, 1, MaxTextSize);
}

void Graphics::SetTextJustify(int horizontal, int vertical) {
  if (horizontal < LeftText || horizontal > RightText || vertical < BottomText || vertical > TopText) {
    Result_ = GraphicsError;
    return;
  }
  JustifyH_ = horizontal;
  JustifyV_ = vertical;
}

void Graphics::SetViewport(int left, int top, int right, int bottom, bool clip) {
  // The edges are inclusive screen coordinates, not relative to the current viewport; a single
  // pixel, with left equal to right and top equal to bottom, is allowed.
  if (left < 0 || top < 0 || right > MaxX() || bottom > MaxY() || left > right || top > bottom) {
    Result_ = GraphicsError;
    return;
  }
  View_ = Viewport{left, top, right, bottom, clip};
}

uint8_t Graphics::GetPixel(int x, int y) const {
  int sx = x + View_.Left;
  int sy = y + View_.Top;
  // Only the screen bounds are tested, not the viewport: with Left at 10, x = -1 reads screen
  // column 9.
  if (sx < 0 || sy < 0 || sx >= Width || sy >= Height) return 0;
  return Pixels_[sy * Width + sx];
}

void Graphics::FillClipped(int left, int top, int right, int bottom, uint8_t colour) {
  // Corners may come in either order; the clipping below relies on left <= right and top <=
  // bottom.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  int l = left + View_.Left, t = top + View_.Top;
  int r = right + View_.Left, b = bottom + View_.Top;
  if (View_.Clip) {
    l = std::max(l, View_.Left);
    t = std::max(t, View_.Top);
    r = std::min(r, View_.Right);
    b = std::min(b, View_.Bottom);
  }
  // Needed even after viewport clipping, since with Clip off nothing else keeps the row index
  // inside the framebuffer.
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, Width - 1);
  b = std::min(b, Height - 1);
  if (l > r || t > b) return;
  colour &= 15;
  bool changed = false;
  for (int y = t; y <= b; ++y) {
    uint8_t* row = &Pixels_[y * Width];
    for (int x = l; x <= r; ++x) {
      if (row[x] != colour) {
        row[x] = colour;
        changed = true;
      }
    }
  }
  // One step for the whole fill, however many pixels changed.
  if (changed) ++Generation_;
}

void Graphics::ThickPixel(int x, int y, bool alongX) {
  PutPixel(x, y, Colour_);
  if (LineThickness_ == ThickWidth) {
    // A thick line is three pixels wide, centred on the thin one.
    if (alongX) {
      PutPixel(x, y - 1, Colour_);
      PutPixel(x, y + 1, Colour_);
    } else {
      PutPixel(x - 1, y, Colour_);
      PutPixel(x + 1, y, Colour_);
    }
  }
}

void Graphics::StyledLine(int x1, int y1, int x2, int y2) {
  // Only lines along one axis are needed (the sides of rectangles). The
  // pattern starts afresh with its bit 15 at the first point.
  const bool alongX = y1 == y2;
  const int steps = alongX ? std::abs(x2 - x1) : std::abs(y2 - y1);
  const int dx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0;
  const int dy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
  for (int i = 0; i <= steps; ++i) {
    // A pattern of 0xF0F0 plots points 0 to 3, skips 4 to 7, and repeats after 16. When both ends
    // coincide, steps is 0 and one point is tested.
    if (LinePattern_ & (0x8000u >> (i % 16))) ThickPixel(x1 + i * dx, y1 + i * dy, alongX);
  }
}

// The sides run clockwise from the top left, each restarting the pattern, so the direction of each
// call decides where the gaps of a patterned line fall.
void Graphics::Rectangle(int left, int top, int right, int bottom) {
  StyledLine(left, top, right, top);
  StyledLine(right, top, right, bottom);
  StyledLine(right, bottom, left, bottom);
  StyledLine(left, bottom, left, top);
}

void Graphics::Bar(int left, int top, int right, int bottom) {
  FillClipped(left, top, right, bottom, FillPattern_ == EmptyFill ? 0 : FillColour_);
}

int Graphics::TextHeight(std::string_view text) const {
  (void)text;  // every character of the default font is one cell high
  return GlyphSize * TextSize_;
}

int Graphics::TextWidth(std::string_view text) const {
  return GlyphSize * TextSize_ * static_cast<int>(text.size());
}

void Graphics::TextAt(int x, int y, std::string_view text) {
  const int w = TextWidth(text);
  const int h = TextHeight(text);
  int left = x;
  if (JustifyH_ == CentreText) left = x - w / 2;
  if (JustifyH_ == RightText) left = x - w;
  int top = y;
  if (JustifyV_ == CentreVText) top = y - h / 2;
  // The + 1 puts the last row of the text on y itself: with h = 8 and y = 100 the rows are 93 to
  // 100.
  if (JustifyV_ == BottomText) top = y - h + 1;
  const int size = TextSize_;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = Glyph8x8(static_cast<uint8_t>(text[i]));
    const int cellLeft = left + static_cast<int>(i) * GlyphSize * size;
    for (int row = 0; row < GlyphSize; ++row) {
      const uint8_t bits = glyph[row];
      if (bits == 0) continue;
      for (int col = 0; col < GlyphSize; ++col) {
        // Bit 7 is the leftmost column. Clear bits are skipped, so the background shows through
        // the text.
        if (!(bits & (0x80 >> col))) continue;
        const int px = cellLeft + col * size;
        const int py = top + row * size;
        // Each font pixel becomes a size by size block; PutPixel clips every dot, so text may run
        // over an edge.
        for (int sy = 0; sy < size; ++sy)
          for (int sx = 0; sx < size; ++sx) PutPixel(px + sx, py + sy, Colour_);
      }
    }
  }
}

}  // namespace px
