#include "app/main_program.h"

#include "app/drive_selection.h"
#include "app/menu_commands.h"
#include "app/title_screen.h"
#include "program/commands.h"

namespace px {
namespace {

constexpr uint8_t ColourTextMode = 3;

}  // namespace

int RunProgram(Program& p) {
  // The modules start in a fixed order: the window kit (screen detection,
  // empty slots), the key reader (mouse detection), the directory picker.
  p.Win.Init();
  p.Input.InitKeyInput();
  p.Picker.InitPicker();

  ShowTitleScreen(p);
  do {
    SelectDrive(p);
  } while (!p.App.DriveReady);

  // After the density step the menu opens again where it was, so that
  // repeated Enter keeps stepping; every other pass starts clean on item 1.
  do {
    if (p.App.CommandCode != Command::StepDensity) {
      p.App.CommandCode = Command::ViewAnaglyph;
      p.Win.RecallScreen(TitleSlot);
    }
    RunMenuCommand(p);
  } while (p.App.CommandCode != Command::Exit);

  p.M.Screen.SetMode(ColourTextMode);  // clears the screen as well
  return 0;
}

}  // namespace px
