/*
 * Checks how MapSdlKey turns an SDL key and its modifiers into a BIOS keystroke or an action for
 * the window itself. A true result means the keystroke is filled in; on false there is none, and
 * the action tells whether the window has something to do.
 */
#include "platform/frontend/window/key_mapping.h"

#include <gtest/gtest.h>

namespace px {
namespace {

// Key and Mods go in, Char and Scan are expected back. Char 0 marks an extended key, told apart by
// Scan alone.
struct KeyCase {
  SDL_Keycode Key;
  uint16_t Mods;
  uint8_t Char;
  uint8_t Scan;
};

TEST(WindowKeyMapping, KeysBecomeBiosCharactersAndScanCodes) {
  // Shift and Caps Lock cancel out on letters, while the scan code stays the same. Ctrl with a
  // letter gives its place in the alphabet, so Ctrl+B is 2.
  const KeyCase cases[] = {
      {SDLK_a, 0, 'a', 30},
      {SDLK_a, KMOD_LSHIFT, 'A', 30},
      {SDLK_a, KMOD_CAPS, 'A', 30},
      {SDLK_a, KMOD_CAPS | KMOD_LSHIFT, 'a', 30},
      {SDLK_g, KMOD_RSHIFT, 'G', 34},
      {SDLK_1, KMOD_LSHIFT, '!', 2},
      {SDLK_SLASH, KMOD_LSHIFT, '?', 53},
      {SDLK_y, 0, 'y', 21},
      {SDLK_b, KMOD_LCTRL, 2, 48},
      {SDLK_RETURN, 0, 13, 28},
      {SDLK_KP_ENTER, 0, 13, 28},
      {SDLK_ESCAPE, 0, 27, 1},
      {SDLK_SPACE, 0, ' ', 57},
      {SDLK_BACKSPACE, 0, 8, 14},
      {SDLK_TAB, 0, 9, 15},
      {SDLK_F1, 0, 0, 59},
      {SDLK_F8, 0, 0, 66},
      {SDLK_F10, 0, 0, 68},
      {SDLK_UP, 0, 0, 72},
      {SDLK_DOWN, 0, 0, 80},
      {SDLK_LEFT, 0, 0, 75},
      {SDLK_RIGHT, 0, 0, 77},
      {SDLK_HOME, 0, 0, 71},
      {SDLK_END, 0, 0, 79},
      {SDLK_PAGEUP, 0, 0, 73},
      {SDLK_PAGEDOWN, 0, 0, 81},
      {SDLK_KP_8, 0, 0, 72},        // keypad without Num Lock: cursor keys
      {SDLK_KP_8, KMOD_NUM, '8', 72},
      {SDLK_KP_3, 0, 0, 81},
      {SDLK_x, KMOD_LALT, 0, 45},   // Alt+letter: extended key
  };
  for (const KeyCase& c : cases) {
    KeyStroke k;
    WindowKeyAction action;
    // Asserted, because k is only worth comparing when a keystroke was produced.
    ASSERT_TRUE(MapSdlKey(c.Key, c.Mods, k, action)) << SDL_GetKeyName(c.Key);
    EXPECT_EQ(k.Char, c.Char) << SDL_GetKeyName(c.Key) << " mods " << c.Mods;
    EXPECT_EQ(k.Scan, c.Scan) << SDL_GetKeyName(c.Key) << " mods " << c.Mods;
    EXPECT_EQ(action, WindowKeyAction::None);
  }
}

TEST(WindowKeyMapping, ModifiersAloneGiveNothingAndWindowKeysAreTheWindows) {
  KeyStroke k;
  WindowKeyAction action;
  EXPECT_FALSE(MapSdlKey(SDLK_LSHIFT, KMOD_LSHIFT, k, action));
  EXPECT_FALSE(MapSdlKey(SDLK_KP_5, 0, k, action));
  EXPECT_FALSE(MapSdlKey(SDLK_RETURN, KMOD_LALT, k, action));
  EXPECT_EQ(action, WindowKeyAction::ToggleFullScreen);
  // Ctrl+C does not become character 3, as the Ctrl+B rule would give: it is taken as Quit.
  EXPECT_FALSE(MapSdlKey(SDLK_c, KMOD_LCTRL, k, action));
  EXPECT_EQ(action, WindowKeyAction::Quit);
}

}  // namespace
}  // namespace px
