// The two screen views of one depth line, drawn as one pixel row of the
// picture viewport at ScreenRow: a white/black single-image stereogram and
// a red/green (or red/blue) random-dot anaglyph. The first 28 hand-overs of
// a file draw nothing and make no random draws.
#pragma once

#include "program/program.h"

namespace px {

void RenderWhiteBlack(Program& p);
void RenderAnaglyph(Program& p);

}  // namespace px
