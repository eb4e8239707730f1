// The checksum check of an .RLE file, which also binds the file for reading.
#pragma once

#include "program/program.h"

namespace px {

void ValidateFile(Program& p);

}  // namespace px
