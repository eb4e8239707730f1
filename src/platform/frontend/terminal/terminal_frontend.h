// The terminal front-end: shows the text screen (and the graphics screen,
// where the terminal can show pictures) in the controlling terminal.
#pragma once

#include <memory>
#include <string>

#include "platform/frontend.h"

namespace px {

// Takes over the terminal (raw mode, alternate screen). nullptr, with a
// reason in error, when there is no usable terminal. Destroying it gives the
// terminal back exactly as it was.
std::unique_ptr<Frontend> MakeTerminalFrontend(std::string& error);

}  // namespace px
