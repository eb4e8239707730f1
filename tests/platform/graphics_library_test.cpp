// The VGA-style graphics library: detection and mode changes, viewports and
// clipping, rectangles, bars and justified text, checked pixel by pixel.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "platform/text_screen.h"

namespace px {
namespace {

// Starts inverted, so the first matching pixel sets all four sides; a colour that is absent leaves
// the defaults and a Count of 0. Equality includes Count, so a filled box and an outline with the
// same sides differ.
struct Box {
  int Left = 9999, Top = 9999, Right = -1, Bottom = -1;
  int Count = 0;
  bool operator==(const Box&) const = default;
};

// The bounding box, in screen coordinates, of the pixels of one colour.
Box BoxOf(const Graphics& g, uint8_t colour) {
  Box b;
  for (int y = 0; y < Graphics::Height; ++y)
    for (int x = 0; x < Graphics::Width; ++x)
      if (g.Pixels()[y * Graphics::Width + x] == colour) {
        b.Left = std::min(b.Left, x);
        b.Top = std::min(b.Top, y);
        b.Right = std::max(b.Right, x);
        b.Bottom = std::max(b.Bottom, y);
        ++b.Count;
      }
  return b;
}

// Takes screen coordinates whatever the viewport is, unlike GetPixel, which counts from the
// viewport's corner.
uint8_t At(const Graphics& g, int x, int y) { return g.Pixels()[y * Graphics::Width + x]; }

class GraphicsTest : public ::testing::Test {
 protected:
  // Registers the driver first, since Initialise fails without it. DetectAdapter replaces
  // DetectDriver with the driver and mode that Initialise then takes. The ASSERT leaves only this
  // helper, so a test carries on after a failure here.
  void Start() {
    g.RegisterDriver();
    int driver = DetectDriver, mode = 0;
    g.DetectAdapter(driver, mode);
    g.Initialise(driver, mode, "C:\\");
    ASSERT_EQ(g.Result(), GraphicsOk);
  }
  // Declared before the graphics object, which is constructed from it.
  TextScreen text;
  Graphics g{text};
};

TEST_F(GraphicsTest, DetectsVgaOnlyWhenAnAdapterIsPresent) {
  int driver = DetectDriver, mode = 0;
  g.DetectAdapter(driver, mode);
  EXPECT_EQ(driver, VgaDriver);
  EXPECT_EQ(mode, VgaHiMode);

  Graphics none{text};
  none.AdapterPresent = false;
  none.RegisterDriver();
  driver = DetectDriver;
  none.DetectAdapter(driver, mode);
  EXPECT_EQ(driver, GraphicsNotDetected);
  driver = VgaDriver;
  mode = VgaHiMode;
  none.Initialise(driver, mode, "C:\\");
  EXPECT_EQ(none.Result(), GraphicsNotDetected);
  EXPECT_FALSE(none.Active());
  none.SetMode(VgaHiMode);
  EXPECT_EQ(none.Result(), GraphicsNotInitialised) << "the library was never initialised";
  EXPECT_FALSE(none.Active());
}

TEST_F(GraphicsTest, InitialisationNeedsTheRegisteredDriverAndTheVgaMode) {
  int driver = VgaDriver, mode = VgaHiMode;
  g.Initialise(driver, mode, "C:\\");
  EXPECT_EQ(g.Result(), GraphicsDriverNotFound);
  EXPECT_FALSE(g.Active());
  // The first read above took the error, so this second one finds GraphicsOk. Each failing call
  // therefore has its result read exactly once.
  EXPECT_EQ(g.Result(), GraphicsOk) << "reading the result resets it";

  g.RegisterDriver();
  driver = VgaDriver;
  mode = 7;
  g.Initialise(driver, mode, "C:\\");
  EXPECT_EQ(g.Result(), GraphicsInvalidMode);
  EXPECT_FALSE(g.Active());
}

TEST_F(GraphicsTest, EnteringAndLeavingGraphicsClearsTheScreens) {
  g.PutPixel(5, 5, 9);
  text.SetMode(7);
  text.Put(1, 1, Cell{'X', 0x70});
  Start();
  EXPECT_TRUE(g.Active());
  EXPECT_EQ(g.CurrentMode(), VgaHiMode);
  EXPECT_EQ(g.MaxX(), 639);
  EXPECT_EQ(g.MaxY(), 479);
  EXPECT_EQ(At(g, 5, 5), 0) << "entering graphics clears the screen";

  g.PutPixel(7, 7, 4);
  g.RestoreTextMode();
  EXPECT_FALSE(g.Active());
  EXPECT_EQ(text.Mode(), 7) << "the mode in force before graphics comes back";
  EXPECT_EQ(text.Get(1, 1), Cell{}) << "a mode set clears the text screen";

  // Written after the return to text mode: a second mode set would clear it, so its survival shows
  // that the call did nothing.
  text.Put(1, 1, Cell{'Y', 0x07});
  g.RestoreTextMode();
  EXPECT_EQ(text.Get(1, 1).Ch, 'Y') << "nothing happens when already in text mode";

  g.SetViewport(10, 10, 20, 20, true);
  g.SetMode(VgaHiMode);
  EXPECT_EQ(g.Result(), GraphicsOk) << "the library stays initialised in text mode";
  EXPECT_TRUE(g.Active());
  EXPECT_EQ(At(g, 7, 7), 0);
  EXPECT_EQ(g.GetViewport().Left, 0) << "a mode set starts from the full screen";
  EXPECT_EQ(g.GetViewport().Right, 639);
}

TEST_F(GraphicsTest, ViewportClipsDrawingWhenClipIsSet) {
  Start();
  g.SetViewport(100, 50, 109, 59, true);
  Viewport v = g.GetViewport();
  EXPECT_EQ((std::array{v.Left, v.Top, v.Right, v.Bottom}), (std::array{100, 50, 109, 59}));
  EXPECT_TRUE(v.Clip);

  g.SetFillStyle(SolidFill, 3);
  // Relative to the viewport this spans 80 to 300 across and 30 to 250 down on the screen;
  // clipping leaves the 10 x 10 dots of the viewport, whose right and bottom edges are inclusive.
  g.Bar(-20, -20, 200, 200);
  EXPECT_EQ(BoxOf(g, 3), (Box{100, 50, 109, 59, 100}));

  g.ClearScreen();
  g.SetColour(5);
  g.Rectangle(-1, -1, 10, 10);  // every side lies just outside
  g.PutPixel(0, 0, 6);          // relative to the viewport
  g.PutPixel(10, 0, 6);         // one past the right edge
  EXPECT_EQ(BoxOf(g, 5).Count, 0);
  EXPECT_EQ(BoxOf(g, 6), (Box{100, 50, 100, 50, 1}));
  EXPECT_EQ(g.GetPixel(0, 0), 6);

  g.SetViewport(100, 50, 109, 59, false);
  // One pixel past the viewport on either side: -1 to 10 becomes 99 to 110, 12 pixels on row 50.
  g.Bar(-1, 0, 10, 0);
  EXPECT_EQ(BoxOf(g, 3), (Box{99, 50, 110, 50, 12})) << "without clipping only the screen limits drawing";
}

TEST_F(GraphicsTest, RejectsAViewportOutsideTheScreen) {
  Start();
  g.SetViewport(1, 2, 3, 4, true);
  // A negative left, a right edge one past 639, a bottom one past 479, and a left beyond the
  // right. The first entry names std::array so that the list's type can be deduced for the others.
  // After each refusal the viewport set above must still be in force.
  for (auto [l, t, r, b] : {std::array{-1, 0, 10, 10}, {0, 0, 640, 10}, {0, 0, 10, 480}, {20, 0, 10, 10}}) {
    g.SetViewport(l, t, r, b, true);
    EXPECT_EQ(g.Result(), GraphicsError);
    EXPECT_EQ(g.GetViewport().Left, 1);
    EXPECT_EQ(g.GetViewport().Bottom, 4);
  }
}

TEST_F(GraphicsTest, RectangleDrawsItsEdgesInColourAndStyle) {
  Start();
  g.SetViewport(10, 20, 639, 479, true);
  g.SetColour(15);
  g.SetLineStyle(SolidLine, 0, NormalWidth);
  g.Rectangle(0, 0, 9, 4);
  // Two rows of 10 and two sides of the 3 rows between them, 26 pixels, so each corner counts
  // once.
  EXPECT_EQ(BoxOf(g, 15), (Box{10, 20, 19, 24, 2 * 10 + 2 * 3}));
  EXPECT_EQ(At(g, 12, 22), 0) << "the inside stays empty";

  g.ClearScreen();
  g.SetLineStyle(UserBitLine, 0xAAAA, NormalWidth);  // every other pixel
  g.Rectangle(0, 0, 15, 15);
  // 0xAAAA has its highest bit set, and the left end is lit, as when the pattern is read from the
  // top bit. The loop stops before x = 15, the corner shared with the right side.
  for (int x = 0; x < 15; ++x) EXPECT_EQ(At(g, 10 + x, 20), x % 2 == 0 ? 15 : 0) << x;

  g.ClearScreen();
  g.SetLineStyle(SolidLine, 0, ThickWidth);
  g.Rectangle(5, 5, 20, 20);
  // The edges run through x 15 and 30, y 25 and 40, and a thick line adds one pixel on either
  // side. Count is taken from the same box, so only the extent is compared; the two pixels below
  // check the thickness, the last lit one and the first blank one inside.
  EXPECT_EQ(BoxOf(g, 15), (Box{14, 24, 31, 41, BoxOf(g, 15).Count}));
  EXPECT_EQ(At(g, 16, 26), 15);
  EXPECT_EQ(At(g, 17, 27), 0);
}

TEST_F(GraphicsTest, BarFillsWithTheFillColourOrTheBackground) {
  Start();
  g.SetFillStyle(SolidFill, 12);
  g.Bar(30, 40, 20, 35);  // corners in either order
  EXPECT_EQ(BoxOf(g, 12), (Box{20, 35, 30, 40, 11 * 6}));
  g.SetColour(7);
  g.SetFillStyle(EmptyFill, 9);
  // Columns 22 to 28 and rows 36 to 39 return to colour 0, a hole of 7 x 4 in the first bar;
  // neither the fill colour 9 nor the drawing colour is used.
  g.Bar(22, 36, 28, 39);
  EXPECT_EQ(BoxOf(g, 12).Count, 11 * 6 - 7 * 4);
  EXPECT_EQ(At(g, 25, 37), 0);
  EXPECT_EQ(BoxOf(g, 7).Count, 0) << "a bar has no outline";
}

TEST_F(GraphicsTest, TextIsPlacedByItsJustification) {
  Start();
  const std::string blocks = "\xDB\xDB";  // two full cells: the box is the text's extent
  // The text is 16 x 8 at size 1. Centring on x = 100 starts it at 100 - 8 = 92, and right
  // justification ends it at 99, just before the point. Bottom justification includes the point's
  // row: 43 to 50. Size 2 doubles both directions, hence four times the pixels.
  struct Case {
    int H, V, Size;
    Box Expected;
  } cases[] = {
      {LeftText, TopText, 1, {100, 50, 115, 57, 128}},
      {CentreText, TopText, 1, {92, 50, 107, 57, 128}},
      {RightText, BottomText, 1, {84, 43, 99, 50, 128}},
      {CentreText, CentreVText, 1, {92, 46, 107, 53, 128}},
      {LeftText, TopText, 2, {100, 50, 131, 65, 512}},
  };
  for (const Case& c : cases) {
    g.ClearScreen();
    g.SetColour(14);
    g.SetTextStyle(DefaultFont, HorizontalDirection, c.Size);
    g.SetTextJustify(c.H, c.V);
    g.TextAt(100, 50, blocks);
    EXPECT_EQ(BoxOf(g, 14), c.Expected) << c.H << "," << c.V << " size " << c.Size;
    EXPECT_EQ(g.TextHeight("M"), 8 * c.Size);
    EXPECT_EQ(g.TextWidth(blocks), 16 * c.Size);
  }
}

TEST_F(GraphicsTest, TextShowsTheGlyphAndIsClipped) {
  Start();
  g.SetTextJustify(LeftText, TopText);
  g.SetColour(2);
  g.TextAt(0, 0, "-");
  Box dash = BoxOf(g, 2);
  EXPECT_EQ(dash.Top, dash.Bottom) << "a dash is one row high";
  EXPECT_GT(dash.Right - dash.Left, 3);

  g.ClearScreen();
  g.SetViewport(0, 0, 11, 479, true);
  g.TextAt(0, 0, "\xDB\xDB");
  // Twelve columns of eight rows: the first cell whole and half of the second.
  EXPECT_EQ(BoxOf(g, 2), (Box{0, 0, 11, 7, 96})) << "cut at the viewport, mid-character";
}

TEST_F(GraphicsTest, GenerationMovesOnlyWhenPixelsChange) {
  Start();
  uint64_t before = g.Generation();
  // The screen is already blank after Start, so clearing it and drawing a pixel of colour 0 alter
  // nothing. Repeating the same bar further down is the same case with a colour other than 0.
  g.ClearScreen();
  g.PutPixel(1, 1, 0);
  EXPECT_EQ(g.Generation(), before);
  g.SetFillStyle(SolidFill, 1);
  g.Bar(0, 0, 3, 3);
  EXPECT_GT(g.Generation(), before);
  before = g.Generation();
  g.Bar(0, 0, 3, 3);
  EXPECT_EQ(g.Generation(), before);
  g.ClearScreen();
  EXPECT_GT(g.Generation(), before);
}

}  // namespace
}  // namespace px
