// One pass of the command loop and the exit question.
#pragma once

#include "program/program.h"

namespace px {

// Shows the main menu and runs the chosen command.
void RunMenuCommand(Program& p);

// Asks whether to leave: CommandCode becomes Exit (leave) or ViewAnaglyph
// (stay: the menu opens on item 1).
void ConfirmExit(Program& p);

}  // namespace px
