// The commands that take the chosen picture: the two views and the
// PostScript file. The command loop runs them; rlekit runs the same code on
// a Program of its own.
#pragma once

#include <cstdint>

#include "program/program.h"

namespace px {

// Commands 1 and 2 on WorkDir + RleFileName when FileChosen: the graphics
// screen, the validation, the drawing and the footer prompt, then back to
// text mode. Failures are left in Reader.Failure.
void View(Program& p);

// Command 3 when FileChosen: refuses with a prompt when the drive of
// WorkDir has too little free space, else MakePostScriptFile.
void PostScript(Program& p);

// Command 3 without the free-space check: the validation and the PostScript
// file beside the picture, reported on the text screen (GraphMode is held at
// NoGraphics meanwhile), then " PostScipt Done " when it was written.
// Failures are left in Reader.Failure.
void MakePostScriptFile(Program& p);

// The free space a PostScript file needs on the drive of WorkDir.
inline constexpr int64_t PostScriptSpaceNeeded = 334000;

// Whether the drive of WorkDir has that much free; false when its free
// space cannot be read.
bool EnoughSpaceForPostScript(Program& p);

}  // namespace px
