// The window front-end: the PC's screen in an SDL2 window.
#pragma once

#include <memory>
#include <string>

#include "platform/frontend.h"

namespace px {

// Opens the window; nullptr, with a reason in error, when that fails.
std::unique_ptr<Frontend> MakeWindowFrontend(std::string& error);

}  // namespace px
