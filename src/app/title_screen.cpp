/*
 * Resets the application state, fills the main menu record from it and paints the opening screen.
 * The start values come first because the menu labels are made from them. BuildMenuTexts also runs
 * by itself after a settings command, so that the labels show the new values.
 */
#include "app/title_screen.h"

#include "platform/vga_palette.h"
#include "program/commands.h"
#include "shell/number_text.h"

namespace px {
namespace {

constexpr uint8_t FullBlock = 219;
constexpr uint8_t LightShade = 176;

constexpr std::string_view ProgramTitle = " Parallaxor Stereogram Creator ";
constexpr std::string_view Version = "1.0 ";
constexpr std::string_view Credits = " Parallaxor for Linux - a random-dot stereogram maker ";

// The state every run starts with.
void SetStartValues(Program& p) {
  AppState& a = p.App;
  a.Density = 125;
  a.InvertDepth = false;
  a.RedGreen = true;
  a.CommandCode = Command::ViewAnaglyph;
  a.MenuCancelled = 1;
  a.GraphMode = NoGraphics;
  // Makes the first view call StartGraphics; while this is false, View calls ReenterGraphics
  // instead.
  a.GraphicsUnstarted = true;
  a.DriveReady = false;
  a.FileChosen = false;
  a.FileValid = false;
  a.WorkDir.clear();
  a.FileMask.clear();
  a.RleFileName.clear();
  a.MessageText.clear();
  a.ScreenMaxX = 0;
  a.ScreenMaxY = 0;
  p.Input.LastKey = 0;
  // The values with which the reader starts every file.
  p.Synth.StripWidth = (1279 + 1) / 10;
  p.Render.ScreenRow = 0;
  p.Print.PrintRows = 0;
  p.Reader.LineIndex = 0;
}

}  // namespace

void BuildMenuTexts(Program& p) {
  AppState& a = p.App;
  MenuRecord& m = a.MainMenu;
  m.Title = " Parallaxor ";
  m.Subtitle = "Menu ";
  m.Items[1] = JoinText({"  View RLE -", a.RedGreen ? " Red/Green " : " Red/Blue "});
  m.Items[2] = "  View RLE - White/Black ";
  m.Items[3] = "  Generate PostScript file ";
  m.Items[4] = "  Change Drive ";
  m.Items[5] = a.InvertDepth ? "  Inverted " : "  Normal ";
  m.Items[6] = "  Toggle screen colours ";
  // Overwrites whatever message was pending, so a caller must show its message first. With the
  // start density of 125 the label reads "  Adjust Density 125 ".
  a.MessageText = IntToText(a.Density);
  m.Items[7] = JoinText({"  Adjust Density ", a.MessageText, " "});
  m.Items[8] = "  Exit to Dos ";
  m.ItemCount = 8;
  m.Columns = 1;
  m.PrefixStyle = 3;
  m.BoxLeft = 0;
  m.BoxTop = 4;
  m.BoxStyle = 5;
  m.HiFore = 15;
  m.HiBack = 4;
  m.LoFore = 7;
  m.LoBack = 1;
  m.FrameFore = 11;
  m.Margin = 5;
  m.AllowEsc = true;
}

void ShowTitleScreen(Program& p) {
  SetStartValues(p);
  BuildMenuTexts(p);
  WinKit& w = p.Win;
  // The order counts: the whole 80 x 25 screen is filled first, then the shaded panel goes over
  // it, ending at row 20 and leaving rows 23 and 24 for the text.
  w.FillRect(1, 1, 80, 25, vga::Blue, vga::Blue, FullBlock);
  w.FillRect(6, 3, 75, 20, vga::LightGrey, vga::Blue, LightShade);
  w.PutTextCentred(23, vga::White, vga::Blue, JoinText({ProgramTitle, Version}));
  w.PutTextCentred(24, vga::White, vga::Blue, Credits);
  w.StoreScreen(TitleSlot);
  p.Input.MouseReset();
}

}  // namespace px
