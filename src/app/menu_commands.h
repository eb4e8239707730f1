// One pass of the command loop and the exit question.
#pragma once

#include "app/program.h"

namespace px {

// Shows the main menu and runs the chosen command.
void RunMenuCommand(Program& p);

// Asks whether to leave: CommandCode becomes 8 (leave) or 1 (stay).
void ConfirmExit(Program& p);

// The free space a PostScript file needs on the drive of WorkDir.
inline constexpr int64_t PostScriptSpaceNeeded = 334000;

// Whether the drive of WorkDir has that much free; false when its free
// space cannot be read.
bool EnoughSpaceForPostScript(Program& p);

}  // namespace px
