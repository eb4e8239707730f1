// A VGA-style graphics library over a 640 x 480 framebuffer of palette
// indices 0..15: driver registration and adapter detection, mode set and
// text-mode restore, clipped viewports, pixels, rectangles, bars and text in
// an 8 x 8 font.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace px {

class TextScreen;

// Driver and mode numbers, and results, of the library.
inline constexpr int DetectDriver = 0;
inline constexpr int VgaDriver = 9;
inline constexpr int VgaHiMode = 2;  // 640 x 480, 16 colours
inline constexpr int GraphicsOk = 0;
inline constexpr int GraphicsNotInitialised = -1;
inline constexpr int GraphicsNotDetected = -2;
inline constexpr int GraphicsDriverNotFound = -3;
inline constexpr int GraphicsInvalidMode = -10;
inline constexpr int GraphicsError = -11;

// Styles used by the viewer.
inline constexpr int SolidLine = 0;
inline constexpr int UserBitLine = 4;  // the pattern given, bit 15 first
inline constexpr int NormalWidth = 1;
inline constexpr int ThickWidth = 3;
inline constexpr int EmptyFill = 0;  // the background colour 0
inline constexpr int SolidFill = 1;  // the fill colour
inline constexpr int DefaultFont = 0;
inline constexpr int HorizontalDirection = 0;
inline constexpr int LeftText = 0;
inline constexpr int CentreText = 1;
inline constexpr int RightText = 2;
inline constexpr int BottomText = 0;
inline constexpr int CentreVText = 1;
inline constexpr int TopText = 2;

struct Viewport {
  int Left = 0;
  int Top = 0;
  int Right = 639;
  int Bottom = 479;
  bool Clip = true;
};

class Graphics {
 public:
  static constexpr int Width = 640;
  static constexpr int Height = 480;
  using Framebuffer = std::array<uint8_t, Width * Height>;

  explicit Graphics(TextScreen& text) : Text_(text) {}

  // Whether a VGA adapter is there; the Machine sets it from the front-end,
  // tests may turn it off.
  bool AdapterPresent = true;

  // Registers the driver the program holds in memory: >= 0 on success.
  int RegisterDriver();
  // Detects the adapter: VgaDriver and VgaHiMode, or GraphicsNotDetected.
  void DetectAdapter(int& driver, int& mode);
  // Initialises the library and enters the mode. Sets Result().
  void Initialise(int& driver, int& mode, std::string_view driverDir);
  // The result of the last operation that sets one; reading resets it.
  int Result();

  int MaxX() const { return Width - 1; }
  int MaxY() const { return Height - 1; }
  int CurrentMode() const { return Mode_; }
  // Enters the graphics mode again (after RestoreTextMode): a cleared screen.
  void SetMode(int mode);
  // Back to the text mode in force before graphics started; the text screen
  // is cleared, as a BIOS mode set does. The library stays initialised.
  void RestoreTextMode();
  // Whether the graphics screen is the one shown.
  bool Active() const { return Active_; }

  // Clears the whole screen to colour 0, whatever the viewport.
  void ClearScreen();
  // The style setters and SetViewport refuse values the library does not
  // have (a viewport outside the screen, a stroked font, ...): Result()
  // then gives GraphicsError and the previous setting stays.
  void SetColour(int colour) { Colour_ = static_cast<uint8_t>(colour & 15); }
  int Colour() const { return Colour_; }
  void SetLineStyle(int style, unsigned pattern, int thickness);
  void SetFillStyle(int pattern, int colour);
  void SetTextStyle(int font, int direction, int size);
  void SetTextJustify(int horizontal, int vertical);
  void SetViewport(int left, int top, int right, int bottom, bool clip);
  Viewport GetViewport() const { return View_; }

  // Drawing, in coordinates relative to the viewport, clipped to it.
  void Rectangle(int left, int top, int right, int bottom);
  void Bar(int left, int top, int right, int bottom);
  void TextAt(int x, int y, std::string_view text);
  int TextHeight(std::string_view text) const;
  int TextWidth(std::string_view text) const;

  void PutPixel(int x, int y, uint8_t colour) {
    int sx = x + View_.Left;
    int sy = y + View_.Top;
    if (View_.Clip && (sx > View_.Right || sy > View_.Bottom || x < 0 || y < 0)) return;
    if (sx < 0 || sy < 0 || sx >= Width || sy >= Height) return;
    uint8_t& p = Pixels_[sy * Width + sx];
    colour &= 15;
    // Without a branch: stereogram pixels are random, so a test of whether
    // the pixel changes would be mispredicted half of the time.
    Generation_ += p != colour;
    p = colour;
  }
  uint8_t GetPixel(int x, int y) const;

  const Framebuffer& Pixels() const { return Pixels_; }
  // Grows on every change of the pixels; front-ends redraw when it moved.
  uint64_t Generation() const { return Generation_; }

 private:
  // The settings a mode set starts from.
  void ResetSettings();
  // A line of the current colour, style and thickness, along x or along y.
  void StyledLine(int x1, int y1, int x2, int y2);
  // Plots a line pixel with the current thickness.
  void ThickPixel(int x, int y, bool alongX);
  // Fills a rectangle in viewport coordinates, clipped, with one colour.
  void FillClipped(int left, int top, int right, int bottom, uint8_t colour);

  TextScreen& Text_;
  Framebuffer Pixels_{};
  uint64_t Generation_ = 1;
  Viewport View_{};
  int Mode_ = VgaHiMode;
  int Result_ = GraphicsOk;
  bool Registered_ = false;
  bool Initialised_ = false;
  bool Active_ = false;
  uint8_t TextModeBefore_ = 3;
  uint8_t Colour_ = 15;
  int LineStyle_ = SolidLine;
  unsigned LinePattern_ = 0xFFFF;
  int LineThickness_ = NormalWidth;
  int FillPattern_ = EmptyFill;
  uint8_t FillColour_ = 0;
  int Font_ = DefaultFont;
  int Direction_ = HorizontalDirection;
  int TextSize_ = 1;
  int JustifyH_ = LeftText;
  int JustifyV_ = TopText;
};

}  // namespace px
