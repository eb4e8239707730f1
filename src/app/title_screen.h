// The title screen and the texts of the main menu.
#pragma once

#include "program/program.h"

namespace px {

// Sets the start values of the application state, builds the menu texts,
// draws the title screen, keeps it in screen slot 1 and resets the mouse.
void ShowTitleScreen(Program& p);

// Fills MainMenu from RedGreen, InvertDepth and Density; MessageText is used
// as scratch.
void BuildMenuTexts(Program& p);

}  // namespace px
