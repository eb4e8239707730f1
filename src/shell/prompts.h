// The two press-any-key prompts: one on the text screen, one in the footer
// of the graphics screen.
#pragma once

#include <string_view>

#include "program/program.h"

namespace px {

void PressAnyKeyText(Program& p, std::string_view message);
void PressAnyKeyGraphic(Program& p, std::string_view message);

}  // namespace px
