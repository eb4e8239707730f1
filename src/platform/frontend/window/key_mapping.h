// SDL key events to PC keystrokes (US layout): the character the BIOS gives
// and the scan code of the key.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include "platform/keyboard.h"

namespace px {

// What a key press means to the window itself rather than to the program.
enum class WindowKeyAction { None, ToggleFullScreen, Quit };

// The keystroke for a key press, or false when the key gives none (a lone
// modifier, an unknown key). Action reports the window's own keys.
bool MapSdlKey(SDL_Keycode key, uint16_t modifiers, KeyStroke& out, WindowKeyAction& action);

}  // namespace px
