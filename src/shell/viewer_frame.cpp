#include "shell/viewer_frame.h"

#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/text.h"

namespace px {
namespace {

constexpr std::string_view TitlePrefix = " Parallaxor StereoGram ";
constexpr int White = 15;
constexpr int TitleTop = 2;

// The height of "M" in the default font at size 1; every vertical measure
// of the frame derives from it.
int TextLineHeight(Graphics& g) { return g.TextHeight("M"); }

void FullScreenViewport(Program& p) {
  p.M.Gfx.SetViewport(0, 0, p.App.ScreenMaxX, p.App.ScreenMaxY, true);
}

void TitledScreen(Program& p) {
  FullScreenViewport(p);
  DrawViewerTitle(p, JoinText({TitlePrefix, p.App.MessageText}));
}

}  // namespace

void StartGraphics(Program& p) {
  Graphics& g = p.M.Gfx;
  // The console here writes nothing of its own on the screen, so there is no
  // switch of its output to make before the mode changes.
  Text driverDir = p.M.Disk.CurrentDir(0);
  p.App.GraphMode = NoGraphics;
  if (g.RegisterDriver() < 0) return;
  int driver = DetectDriver;
  int mode = 0;
  g.DetectAdapter(driver, mode);
  if (driver != VgaDriver) return;
  g.Initialise(driver, mode, driverDir);
  // A VGA that then refuses to start counts as no graphics: the caller says
  // so and the next view tries again from the start.
  if (g.Result() != GraphicsOk) return;
  p.App.ScreenMaxX = static_cast<int16_t>(g.MaxX());
  p.App.ScreenMaxY = static_cast<int16_t>(g.MaxY());
  p.App.GraphicsUnstarted = false;
  p.App.GraphMode = static_cast<int16_t>(g.CurrentMode());
  TitledScreen(p);
}

void ReenterGraphics(Program& p) {
  if (p.App.GraphMode == NoGraphics) return;
  p.M.Gfx.SetMode(p.App.GraphMode);
  TitledScreen(p);
}

void RestoreTextMode(Program& p) { p.M.Gfx.RestoreTextMode(); }

void DrawViewerTitle(Program& p, std::string_view text) {
  Graphics& g = p.M.Gfx;
  const int maxX = p.App.ScreenMaxX;
  const int maxY = p.App.ScreenMaxY;
  g.SetColour(White);
  g.ClearScreen();
  g.SetTextStyle(DefaultFont, HorizontalDirection, 1);
  g.SetTextJustify(CentreText, TopText);
  const int th = TextLineHeight(g);
  FullScreenViewport(p);
  g.TextAt(maxX / 2, TitleTop, CutText(text));
  g.SetViewport(0, th + 4, maxX, maxY - (th + 4), true);
  g.SetColour(White);
  g.SetLineStyle(SolidLine, 0, NormalWidth);
  const Viewport v = g.GetViewport();
  g.Rectangle(0, 0, v.Right - v.Left, v.Bottom - v.Top);
  PictureViewport(p);
}

void ShowFooter(Program& p, std::string_view text) {
  Graphics& g = p.M.Gfx;
  const int maxX = p.App.ScreenMaxX;
  const int maxY = p.App.ScreenMaxY;
  FullScreenViewport(p);
  g.SetColour(White);
  g.SetTextStyle(DefaultFont, HorizontalDirection, 1);
  g.SetTextJustify(CentreText, TopText);
  g.SetLineStyle(SolidLine, 0, NormalWidth);
  g.SetFillStyle(EmptyFill, 0);
  const int th = TextLineHeight(g);
  // The bar wipes the previous text, the rectangle puts the border back.
  g.Bar(0, maxY - (th + 4), maxX, maxY);
  g.Rectangle(0, maxY - (th + 4), maxX, maxY);
  g.TextAt(maxX / 2, maxY - (th + 2), CutText(text));
  PictureViewport(p);
}

void PictureViewport(Program& p) {
  Graphics& g = p.M.Gfx;
  const int th = TextLineHeight(g);
  g.SetViewport(1, th + 5, p.App.ScreenMaxX - 1, p.App.ScreenMaxY - (th + 5), true);
}

}  // namespace px
