// The application state: the user's three settings, the flags one command
// leaves for the next, the chosen file and the shared message text.
#pragma once

#include <cstdint>

#include "platform/text.h"
#include "program/commands.h"
#include "tui/pop_up_menu.h"

namespace px {

inline constexpr int16_t NoGraphics = 99;

struct AppState {
  uint8_t Density = 125;
  bool InvertDepth = false;
  bool RedGreen = true;
  Command CommandCode = Command::ViewAnaglyph;
  int16_t MenuCancelled = 1;
  int16_t GraphMode = NoGraphics;
  bool GraphicsUnstarted = true;
  // A view found no graphics screen: after the run the entry says how to
  // see pictures.
  bool NoGraphicsShown = false;
  bool DriveReady = false;
  bool FileChosen = false;
  bool FileValid = false;
  Text WorkDir;
  Text FileMask;
  Text RleFileName;
  Text MessageText;
  int16_t ScreenMaxX = 0;
  int16_t ScreenMaxY = 0;
  MenuRecord MainMenu;
};

}  // namespace px
