#include "app/menu_commands.h"

#include "app/drive_selection.h"
#include "app/picture_commands.h"
#include "app/title_screen.h"
#include "platform/vga_palette.h"
#include "tui/key_codes.h"
#include "tui/pop_up_menu.h"

namespace px {
namespace {

constexpr uint8_t ExitFore = vga::Red;
constexpr uint8_t ExitBack = vga::White;

bool SettingsCommand(Command c) {
  return c == Command::ToggleDepth || c == Command::ToggleColours || c == Command::StepDensity;
}

}  // namespace

void RunMenuCommand(Program& p) {
  AppState& a = p.App;
  a.MenuCancelled = 1;
  // The menu's choice is the item number, which is the command's code.
  int16_t choice = static_cast<int16_t>(a.CommandCode);
  ShowMenu(p.Win, p.Input, a.MainMenu, false, choice, a.MenuCancelled);
  a.CommandCode = static_cast<Command>(choice);
  // A menu closed with a mouse button, chosen or left, goes on only once
  // the button is up: a right button still held would otherwise close the
  // reopened menu again and again.
  if (IsMouseButton(p.Input.LastKey)) p.Input.WaitMouseRelease();
  if (a.MenuCancelled == 0) {
    switch (a.CommandCode) {
      case Command::ViewAnaglyph:
      case Command::ViewWhiteBlack:
        ChooseRleFile(p);
        View(p);
        break;
      case Command::WritePostScript:
        ChooseRleFile(p);
        PostScript(p);
        break;
      case Command::ChangeDrive: ChangeDrive(p); break;
      case Command::ToggleDepth: a.InvertDepth = !a.InvertDepth; break;
      case Command::ToggleColours: a.RedGreen = !a.RedGreen; break;
      case Command::StepDensity: a.Density = a.Density < 255 ? static_cast<uint8_t>(a.Density + 5) : 5; break;
      case Command::Exit: ConfirmExit(p); break;
      case Command::DecodeOnly: break;
    }
  }
  // Also after Esc with one of these items highlighted.
  if (SettingsCommand(a.CommandCode)) BuildMenuTexts(p);
}

void ConfirmExit(Program& p) {
  KeyInput& keys = p.Input;
  while (keys.KeyWaiting()) keys.LastKey = keys.ReadKeyCode();
  p.Win.PutTextCentred(19, ExitFore, ExitBack, "   Exit selected   ");
  p.Win.PutTextCentred(20, ExitFore, ExitBack, " are you sure Y/N  ");
  keys.LastKey = 0;
  keys.Beep();
  for (;;) {
    uint8_t code = keys.ReadKeyCode();
    if (code >= 'a' && code <= 'z') code = static_cast<uint8_t>(code - 'a' + 'A');
    keys.LastKey = code;
    if (code == 'Y' || code == 'N' || IsMouseButton(code)) break;
  }
  if (IsMouseButton(keys.LastKey)) keys.WaitMouseRelease();
  p.App.CommandCode = keys.LastKey == 'N' || keys.LastKey == MouseLeftButton ? Command::ViewAnaglyph : Command::Exit;
}

}  // namespace px
