// The drive prompt and the choice of an .RLE file in the working directory.
#pragma once

#include "program/program.h"

namespace px {

void SelectDrive(Program& p);
void ChangeDrive(Program& p);
void ChooseRleFile(Program& p);

}  // namespace px
