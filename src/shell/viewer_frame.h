// The graphics viewer: entering and leaving the 640 x 480 screen, its title
// line, frame, picture area and footer strip.
#pragma once

#include <string_view>

#include "program/program.h"

namespace px {

void StartGraphics(Program& p);
void ReenterGraphics(Program& p);
void RestoreTextMode(Program& p);
void DrawViewerTitle(Program& p, std::string_view text);
void ShowFooter(Program& p, std::string_view text);
// Makes the picture area the clipped drawing viewport.
void PictureViewport(Program& p);

}  // namespace px
