// The checksum check of an .RLE file, which also binds the file for reading.
// FileValid gives the verdict; Reader.Failure says why not (Checksum or
// Read), and MessageText holds the message, already shown in text mode.
#pragma once

#include "program/program.h"

namespace px {

void ValidateFile(Program& p);

}  // namespace px
