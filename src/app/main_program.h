// The program's entry and command loop.
#pragma once

#include "program/program.h"

namespace px {

// Start-up, drive prompt, command loop and shut-down. Returns the exit code.
int RunProgram(Program& p);

}  // namespace px
