// The drive prompt (A, B or C, whose current directory becomes the working
// directory) and the choice of one .RLE file there with the picker.
#include "app/drive_selection.h"

#include "platform/vga_palette.h"
#include "program/commands.h"
#include "shell/prompts.h"
#include "tui/key_codes.h"

namespace px {

namespace {

constexpr uint8_t PromptFore = vga::White;
constexpr uint8_t PromptBack = vga::Blue;
constexpr int FailPauseMs = 1500;

uint8_t UpperKey(uint8_t code) { return code >= 'a' && code <= 'z' ? static_cast<uint8_t>(code - 'a' + 'A') : code; }

}  // namespace

void SelectDrive(Program& p) {
  AppState& app = p.App;
  app.FileMask = "*.RLE";
  p.Picker.Settings.PickerColumns = 4;
  p.Picker.Settings.PickerRows = 10;
  p.Picker.Settings.PickerAllowEsc = true;

  p.Win.RecallScreen(TitleSlot);
  p.Win.PutTextCentred(5, PromptFore, PromptBack, " Select drive A, B, OR C ");
  p.Win.PutTextCentred(6, PromptFore, PromptBack, "     for .RLE files      ");
  do {
    p.Input.LastKey = UpperKey(p.Input.ReadKeyCode());
    if (IsMouseButton(p.Input.LastKey)) p.Input.WaitMouseRelease();
  } while (p.Input.LastKey != 'A' && p.Input.LastKey != 'B' && p.Input.LastKey != 'C');
  const char letter = static_cast<char>(p.Input.LastKey);
  const std::string letterText(1, letter);

  app.MessageText = JoinText({" ", letterText, " :  selected "});
  p.Win.RecallScreen(TitleSlot);
  p.Win.PutTextCentred(7, PromptFore, PromptBack, app.MessageText);
  // The drive starts again where it started (C: in the folder the program
  // was started in, A: and B: at their root), not where the picker last
  // left it: a folder without pictures, left with Esc, would otherwise
  // catch the user, since the picker only opens where there are pictures.
  app.WorkDir = p.M.Disk.StartDir(static_cast<uint8_t>(letter - 'A' + 1));
  if (p.M.Disk.ChangeDir(app.WorkDir) == DosOk) {
    app.DriveReady = true;
    return;
  }

  p.Win.RecallScreen(TitleSlot);
  p.Input.Beep();
  app.MessageText = JoinText({" No response from Drive ", letterText, " "});
  p.Win.PutTextCentred(7, PromptFore, PromptBack, app.MessageText);
  p.Win.PutTextCentred(8, PromptFore, PromptBack, " Please Redo ");
  // Back to where the current drive was; the next attempt is judged by its
  // own change of directory alone.
  app.MessageText = p.M.Disk.CurrentDir(0);
  (void)p.M.Disk.ChangeDir(app.MessageText);
  app.DriveReady = false;
  p.M.Delay(FailPauseMs);
}

void ChangeDrive(Program& p) {
  p.Win.RecallScreen(TitleSlot);
  do SelectDrive(p);
  while (!p.App.DriveReady);
}

void ChooseRleFile(Program& p) {
  AppState& app = p.App;
  if (app.WorkDir.empty() || app.WorkDir.back() != '\\') app.WorkDir = JoinText({app.WorkDir, "\\"});
  app.RleFileName.clear();
  DosSearch first;
  if (p.M.Disk.FindFirst("*.RLE", 0, first) == DosOk) app.RleFileName = p.Picker.PickFile(app.WorkDir, app.FileMask);
  // Any name that ends in the three letters passes; the dot plays no part.
  const Text& name = app.RleFileName;
  Text last3 = name.size() > 3 ? name.substr(name.size() - 3) : name;
  if (name == Text(1, static_cast<char>(KeyEsc)) || last3 != "RLE") {
    app.FileChosen = false;
    PressAnyKeyText(p, " No files available OR selected ");
  } else {
    app.FileChosen = true;
  }
}

}  // namespace px
