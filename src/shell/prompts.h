// The two press-any-key prompts: one on the text screen, one in the footer
// of the graphics screen. Each waits for an answer; the graphics one clears
// the screen once answered. On a front-end whose input has ended they show
// their message and return at once, leaving the screen as it is.
#pragma once

#include <string_view>

#include "program/program.h"

namespace px {

void PressAnyKeyText(Program& p, std::string_view message);
void PressAnyKeyGraphic(Program& p, std::string_view message);

}  // namespace px
