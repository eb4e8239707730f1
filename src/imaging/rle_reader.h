// Decodes the bound .RLE file and hands each completed depth line to the
// output that CommandCode selects (1 anaglyph, 2 white/black, 3 PostScript).
#pragma once

#include "app/program.h"

namespace px {

void ReadStereogramFile(Program& p);

}  // namespace px
