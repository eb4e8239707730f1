// Decodes the bound .RLE file and hands each completed depth line to the
// output that CommandCode selects (1 anaglyph, 2 white/black, 3 PostScript).
//
// ValidateFile runs first and binds the file. When the file turns out to be
// outside the format (or cannot be read, or its PostScript file cannot be
// written), decoding stops at that point, Reader.Failure says why and
// MessageText holds a short message: for command 3 it has already been shown
// with PressAnyKeyText and no PostScript file is left; for a view the caller
// shows it in the footer prompt, as it shows a checksum error.
#pragma once

#include <cstdint>

#include "program/program.h"

namespace px {

void ReadStereogramFile(Program& p);

// Reads bytes until 256 body values (byte - 33, bytes 0..32 skipped) are in
// BlockBuffer or the file ends; returns the number stored.
uint16_t RefillBlock(Program& p);

// Writes a run into DepthLine, HRepeat entries per sample, and hands every
// line it completes over VRepeat times.
void ExpandRun(Program& p, uint8_t depth, uint8_t count);

}  // namespace px
