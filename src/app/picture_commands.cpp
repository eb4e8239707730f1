#include "app/picture_commands.h"

#include <string_view>

#include "imaging/file_validation.h"
#include "imaging/rle_reader.h"
#include "shell/prompts.h"
#include "shell/viewer_frame.h"

namespace px {
namespace {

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

}  // namespace

void View(Program& p) {
  AppState& a = p.App;
  if (!a.FileChosen) return;
  a.MessageText = JoinText({"Viewer : ", a.RleFileName});
  if (a.GraphicsUnstarted) StartGraphics(p);
  else ReenterGraphics(p);
  if (a.GraphMode == NoGraphics) {
    a.NoGraphicsShown = true;
    PressAnyKeyText(p, "Graphics Hardware not supported");
    return;
  }
  ValidateFile(p);
  if (a.FileValid) {
    ReadStereogramFile(p);
    // A file that turned out to be broken while it was decoded says so in
    // the footer, as a checksum error does, instead of a plain prompt.
    PressAnyKeyGraphic(p, p.Reader.Failed() ? std::string_view(a.MessageText) : std::string_view());
  } else {
    PressAnyKeyGraphic(p, a.MessageText);
  }
  RestoreTextMode(p);
}

void PostScript(Program& p) {
  if (!p.App.FileChosen) return;
  if (!EnoughSpaceForPostScript(p)) {
    const int16_t graphMode = p.App.GraphMode;
    p.App.GraphMode = NoGraphics;
    PressAnyKeyText(p, " Not enough space on destination drive ");
    p.App.GraphMode = graphMode;
    return;
  }
  MakePostScriptFile(p);
}

void MakePostScriptFile(Program& p) {
  AppState& a = p.App;
  // The validation and the reader report on the text screen while this runs.
  const int16_t graphMode = a.GraphMode;
  a.GraphMode = NoGraphics;
  ValidateFile(p);
  if (a.FileValid) {
    ReadStereogramFile(p);
    // A failed write or a broken file has shown its own message and left no
    // file, and Esc left none either: neither is reported as done.
    if (!p.Reader.Failed() && !p.Reader.ReadStopped) PressAnyKeyText(p, " PostScipt Done ");
  }
  a.GraphMode = graphMode;
}

bool EnoughSpaceForPostScript(Program& p) {
  // An unreadable free space (-1) counts as too little.
  return p.M.Disk.DiskFree(DriveOf(p.App.WorkDir)) >= PostScriptSpaceNeeded;
}

}  // namespace px
