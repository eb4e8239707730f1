// A bare emulated PC for the text-window kit and key reader tests: a scripted
// front-end, drives that are never touched, and the machine.
#pragma once

#include "platform/dos.h"
#include "support/scripted_frontend.h"
#include "platform/machine.h"

namespace px::test {

struct TuiRig {
  explicit TuiRig(bool mouse = true) { M.Pointer.Installed = mouse; }
  ScriptedFrontend Fe;
  Dos D{DosConfig{}};
  Machine M{Fe, D};

  // The characters of a row from a column, as code page 437 bytes.
  std::string Chars(int col, int row, int len) const {
    std::string s;
    for (int i = 0; i < len; ++i) s += static_cast<char>(M.Screen.Get(col + i, row).Ch);
    return s;
  }
};

}  // namespace px::test
