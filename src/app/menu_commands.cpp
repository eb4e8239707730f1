#include "app/menu_commands.h"

#include "app/drive_selection.h"
#include "app/prompts.h"
#include "app/title_screen.h"
#include "app/viewer_frame.h"
#include "imaging/file_validation.h"
#include "imaging/rle_reader.h"
#include "tui/pop_up_menu.h"

namespace px {
namespace {

enum Command : int16_t {
  ViewAnaglyph = 1,
  ViewWhiteBlack = 2,
  WritePostScript = 3,
  ChangeDriveCommand = 4,
  ToggleDepth = 5,
  ToggleColours = 6,
  StepDensity = 7,
  ExitCommand = 8,
};

constexpr uint8_t Red = 4;
constexpr uint8_t White = 15;

bool IsButton(uint8_t code) { return code == MouseRightButton || code == MouseLeftButton; }

// The DOS drive number (1 A .. 3 C) of a directory text such as "C:\PICS",
// or 0, the current drive, when it names none.
uint8_t DriveOf(const Text& dir) {
  if (dir.size() >= 2 && dir[1] == ':') {
    char letter = dir[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter >= 'A' && letter <= 'Z') return static_cast<uint8_t>(letter - 'A' + 1);
  }
  return 0;
}

void View(Program& p) {
  AppState& a = p.App;
  if (!a.FileChosen) return;
  a.MessageText = JoinText({"Viewer : ", a.RleFileName});
  if (a.GraphicsUnstarted) StartGraphics(p);
  else ReenterGraphics(p);
  if (a.GraphMode == NoGraphics) {
    PressAnyKeyText(p, "Graphics Hardware not supported");
    return;
  }
  ValidateFile(p);
  if (a.FileValid) {
    ReadStereogramFile(p);
    // A file that turned out to be broken while it was decoded says so in
    // the footer, as a checksum error does, instead of a plain prompt.
    PressAnyKeyGraphic(p, p.Reader.DecodeFailed ? std::string_view(a.MessageText) : std::string_view());
  } else {
    PressAnyKeyGraphic(p, a.MessageText);
  }
  RestoreTextMode(p);
}

void PostScript(Program& p) {
  AppState& a = p.App;
  // The validation and the reader report on the text screen while this runs.
  int16_t graphMode = a.GraphMode;
  a.GraphMode = NoGraphics;
  if (a.FileChosen) {
    if (!EnoughSpaceForPostScript(p)) {
      PressAnyKeyText(p, " Not enough space on destination drive ");
    } else {
      ValidateFile(p);
      if (a.FileValid) {
        ReadStereogramFile(p);
        // A failed write or a broken file has shown its own message and
        // left no file: it is not reported as done.
        if (!p.Reader.DecodeFailed) PressAnyKeyText(p, " PostScipt Done ");
      }
    }
  }
  a.GraphMode = graphMode;
}

}  // namespace

bool EnoughSpaceForPostScript(Program& p) {
  // An unreadable free space (-1) counts as too little.
  return p.M.Disk.DiskFree(DriveOf(p.App.WorkDir)) >= PostScriptSpaceNeeded;
}

void RunMenuCommand(Program& p) {
  AppState& a = p.App;
  a.MenuCancelled = 1;
  ShowMenu(p.Win, p.Keys, a.MainMenu, false, a.CommandCode, a.MenuCancelled);
  // A menu closed with a mouse button, chosen or left, goes on only once
  // the button is up: a right button still held would otherwise close the
  // reopened menu again and again.
  if (IsButton(p.Keys.LastKey)) p.Keys.WaitMouseRelease();
  if (a.MenuCancelled == 0) {
    if (a.CommandCode >= ViewAnaglyph && a.CommandCode <= WritePostScript) ChooseRleFile(p);
    switch (a.CommandCode) {
      case ViewAnaglyph:
      case ViewWhiteBlack: View(p); break;
      case WritePostScript: PostScript(p); break;
      case ChangeDriveCommand: ChangeDrive(p); break;
      case ToggleDepth: a.InvertDepth = !a.InvertDepth; break;
      case ToggleColours: a.RedGreen = !a.RedGreen; break;
      case StepDensity: a.Density = a.Density < 255 ? static_cast<uint8_t>(a.Density + 5) : 5; break;
      case ExitCommand: ConfirmExit(p); break;
      default: break;
    }
  }
  // Also after Esc with one of these items highlighted.
  if (a.CommandCode == ToggleDepth || a.CommandCode == ToggleColours || a.CommandCode == StepDensity)
    BuildMenuTexts(p);
}

void ConfirmExit(Program& p) {
  KeyInput& keys = p.Keys;
  while (keys.KeyWaiting()) keys.LastKey = keys.ReadKeyCode();
  p.Win.PutTextCentred(19, Red, White, "   Exit selected   ");
  p.Win.PutTextCentred(20, Red, White, " are you sure Y/N  ");
  keys.LastKey = 0;
  keys.Beep();
  for (;;) {
    uint8_t code = keys.ReadKeyCode();
    if (code >= 'a' && code <= 'z') code = static_cast<uint8_t>(code - 'a' + 'A');
    keys.LastKey = code;
    if (code == 'Y' || code == 'N' || IsButton(code)) break;
  }
  if (IsButton(keys.LastKey)) keys.WaitMouseRelease();
  p.App.CommandCode = keys.LastKey == 'N' || keys.LastKey == MouseLeftButton ? 1 : ExitCommand;
}

}  // namespace px
