// The graphics viewer's frame, to the pixel: title line, white frame,
// picture viewport and footer strip; entering, leaving and re-entering the
// graphics screen.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/program_fixture.h"
#include "shell/viewer_frame.h"
#include "platform/screen_fonts.h"

namespace px {
namespace {

struct Rig : test::ProgramFixture {
  explicit Rig(bool vga = true) : ProgramFixture({.Vga = vga}) {}
  Graphics& G() { return M().Gfx; }
  // Takes whole-screen coordinates, not viewport ones, and does no range check: x must be 0..639
  // and y 0..479.
  uint8_t At(int x, int y) { return G().Pixels()[y * Graphics::Width + x]; }
};

// Compares a region of the screen with `text` in white 8 x 8 glyphs,
// centred on centreX with its top row at top, on black. Returns "" when
// every pixel matches, else where the first one differs.
std::string TextMismatch(const Graphics::Framebuffer& fb, int left, int top, int right, int bottom,
                         int centreX, int textTop, std::string_view text) {
  const int n = static_cast<int>(text.size());
  // For "ok" the text is 16 pixels wide, so around centre 319 it covers x 311 to 326. A text wider
  // than the screen gives a negative start, and the loops then compare just the part that shows.
  const int x0 = centreX - 8 * n / 2;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      uint8_t want = 0;
      int row = y - textTop;
      // Pixels of the region outside the text keep the wanted colour 0, so leftovers of an
      // earlier, longer text count as a mismatch.
      if (x >= x0 && x < x0 + 8 * n && row >= 0 && row < 8) {
        uint8_t ch = static_cast<uint8_t>(text[(x - x0) / 8]);
        if (Glyph8x8(ch)[row] & (0x80 >> ((x - x0) % 8))) want = 15;
      }
      uint8_t got = fb[y * Graphics::Width + x];
      if (got != want) {
        std::ostringstream s;
        s << "pixel (" << x << ", " << y << ") is " << int(got) << ", expected " << int(want);
        // Returning the place as text lets the caller compare with "" and print the first bad
        // pixel in its own failure message.
        return s.str();
      }
    }
  }
  return "";
}

constexpr std::string_view Title = " Parallaxor StereoGram ";

TEST(ViewerFrame, StartGraphicsDrawsTitleAndFrameToThePixel) {
  Rig r;
  r.P().App.MessageText = "Viewer : W01SPHER.RLE";
  StartGraphics(r.P());
  const AppState& a = r.P().App;
  EXPECT_EQ(a.GraphMode, VgaHiMode);
  EXPECT_FALSE(a.GraphicsUnstarted);
  EXPECT_EQ(a.ScreenMaxX, 639);
  EXPECT_EQ(a.ScreenMaxY, 479);
  EXPECT_TRUE(r.G().Active());

  // The title area is the 12 rows above the frame's top line at y 12. The text is the fixed title
  // followed directly by MessageText, which must therefore be set before StartGraphics.
  EXPECT_EQ(TextMismatch(r.G().Pixels(), 0, 0, 639, 11, 319, 2, std::string(Title) + "Viewer : W01SPHER.RLE"), "");
  for (int x = 0; x <= 639; ++x) {
    ASSERT_EQ(r.At(x, 12), 15) << x;
    ASSERT_EQ(r.At(x, 467), 15) << x;
  }
  for (int y = 12; y <= 467; ++y) {
    ASSERT_EQ(r.At(0, y), 15) << y;
    ASSERT_EQ(r.At(639, y), 15) << y;
  }
  // Row 467 is skipped because it is the frame's bottom line. The rows below it must be black,
  // since no footer has been shown yet.
  for (int y = 13; y <= 479; ++y)
    for (int x = 1; x <= 638; ++x)
      if (y != 467) {
        ASSERT_EQ(r.At(x, y), 0) << x << "," << y;
      }

  Viewport v = r.G().GetViewport();
  // The viewport is the inside of the white frame, 638 by 454 pixels, so drawing coordinates there
  // run from 0,0 to 637,453.
  EXPECT_EQ((std::array{v.Left, v.Top, v.Right, v.Bottom}), (std::array{1, 13, 638, 466}));
  EXPECT_TRUE(v.Clip);
}

TEST(ViewerFrame, PictureViewportClipsADrawingThatPassesItsEdges) {
  Rig r;
  StartGraphics(r.P());
  const auto before = r.G().Pixels();
  Graphics& g = r.G();
  g.SetColour(2);
  // Viewport coordinates are offset by 1 and 13, so this outline would fall on screen corners
  // (0,12) and (639,467), exactly on the white frame. Without clipping it would recolour the
  // frame.
  g.Rectangle(-1, -1, 638, 454);  // one pixel outside the area on every side
  g.SetFillStyle(SolidFill, 4);
  g.Bar(-10, -10, 700, 500);
  g.PutPixel(0, 0, 9);  // the origin is the area's top-left corner
  EXPECT_EQ(r.At(1, 13), 9);
  for (int y = 0; y <= 479; ++y) {
    for (int x = 0; x <= 639; ++x) {
      bool inside = x >= 1 && x <= 638 && y >= 13 && y <= 466;
      // Inside, the bar hides everything but the one pixel set after it. Outside, the screen must
      // equal the copy taken before drawing.
      uint8_t want = inside ? (x == 1 && y == 13 ? 9 : 4) : before[y * 640 + x];
      ASSERT_EQ(r.At(x, y), want) << x << "," << y;
    }
  }
}

TEST(ViewerFrame, FooterStripHoldsOneCentredTextAndReplacesThePrevious) {
  Rig r;
  StartGraphics(r.P());
  r.G().SetFillStyle(SolidFill, 4);
  r.G().Bar(0, 0, 637, 453);  // a picture that fills the area

  // The longer text goes first, so any of its pixels that the second call failed to erase would
  // show beside "ok".
  ShowFooter(r.P(), "Reading W01SPHER.RLE, a text longer than the next");
  ShowFooter(r.P(), "ok");
  // Unlike the screen right after StartGraphics, a shown footer has a white line along row 479
  // too, which closes the strip.
  for (int x = 0; x <= 639; ++x) {
    ASSERT_EQ(r.At(x, 467), 15) << x;
    ASSERT_EQ(r.At(x, 479), 15) << x;
  }
  for (int y = 467; y <= 479; ++y) {
    ASSERT_EQ(r.At(0, y), 15) << y;
    ASSERT_EQ(r.At(639, y), 15) << y;
  }
  EXPECT_EQ(TextMismatch(r.G().Pixels(), 1, 468, 638, 478, 319, 469, "ok"), "");
  for (int x = 1; x <= 638; ++x) ASSERT_EQ(r.At(x, 466), 4) << "the picture above stays, x " << x;

  // ShowFooter has to put the picture viewport back, or the next picture drawing would use the
  // wrong origin and clipping.
  Viewport v = r.G().GetViewport();
  EXPECT_EQ((std::array{v.Left, v.Top, v.Right, v.Bottom}), (std::array{1, 13, 638, 466}));
}

TEST(ViewerFrame, WithoutVgaThereIsNoGraphicsAndTheNextViewTriesAgain) {
  Rig r(false);
  // A marker cell: it would be lost if the failed start had set a mode or cleared the text screen.
  r.M().Screen.Put(5, 5, Cell{'T', 0x1E});
  StartGraphics(r.P());
  EXPECT_EQ(r.P().App.GraphMode, NoGraphics);
  EXPECT_TRUE(r.P().App.GraphicsUnstarted);
  EXPECT_FALSE(r.G().Active());
  EXPECT_EQ(r.M().Screen.Get(5, 5).Ch, 'T') << "the text screen stays";

  // Re-entering relies on an earlier successful start. Here GraphMode is still NoGraphics, so the
  // call must leave the screen in text mode.
  ReenterGraphics(r.P());
  EXPECT_FALSE(r.G().Active()) << "nothing to re-enter";

  // The failed start left GraphicsUnstarted set and nothing that blocks another attempt, so the
  // same call succeeds once an adapter is present.
  r.G().AdapterPresent = true;
  StartGraphics(r.P());
  EXPECT_EQ(r.P().App.GraphMode, VgaHiMode);
  EXPECT_FALSE(r.P().App.GraphicsUnstarted);
  EXPECT_TRUE(r.G().Active());
}

TEST(ViewerFrame, ALaterViewReentersWithoutDetectionAndShowsTheNewTitle) {
  Rig r;
  r.P().App.MessageText = "Viewer : W01SPHER.RLE";
  StartGraphics(r.P());
  ShowFooter(r.P(), "Done");

  // Written while graphics is active, so that its absence after RestoreTextMode shows that the
  // mode was really set.
  r.M().Screen.Put(1, 1, Cell{'M', 0x1F});
  RestoreTextMode(r.P());
  EXPECT_FALSE(r.G().Active());
  EXPECT_EQ(r.M().Screen.Mode(), 3);
  EXPECT_EQ(r.M().Screen.Get(1, 1), Cell{}) << "the mode set clears the text screen";

  r.G().AdapterPresent = false;  // a new detection would fail now
  r.P().App.MessageText = "Viewer : W05LETTR.RLE";
  ReenterGraphics(r.P());
  EXPECT_TRUE(r.G().Active());
  EXPECT_EQ(r.P().App.GraphMode, VgaHiMode);
  EXPECT_EQ(TextMismatch(r.G().Pixels(), 0, 0, 639, 11, 319, 2, std::string(Title) + "Viewer : W05LETTR.RLE"), "");
  // The region reaches down to row 479, so the old footer's bottom line must be gone as well as
  // its text. With an empty text every pixel is expected to be black.
  EXPECT_EQ(TextMismatch(r.G().Pixels(), 1, 468, 638, 479, 319, 469, ""), "") << "the old footer is gone";
  EXPECT_EQ(r.At(0, 12), 15);
  EXPECT_EQ(r.At(639, 467), 15);
}

TEST(ViewerFrame, TitleIsCutAtTheTextLimit) {
  Rig r;
  r.P().App.MessageText = std::string(300, 'x');
  StartGraphics(r.P());
  // 255 characters, centred: far wider than the screen, so every column of
  // the title rows shows the text, clipped at both edges.
  std::string full = std::string(Title) + std::string(255 - Title.size(), 'x');
  EXPECT_EQ(TextMismatch(r.G().Pixels(), 0, 0, 639, 11, 319, 2, full), "");
}

}  // namespace
}  // namespace px
