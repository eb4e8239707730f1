/*
 * Turns one SDL key press into a character and scan code by trying lookups in a fixed order: the
 * window's own key combinations, extended keys, the keypad, a few control keys, and last the table
 * of printable keys. The first match decides, so a key caught early never reaches the modifier
 * rules further down. The helpers keep no state: they read constant data and fill the caller's
 * output only on a match.
 */
#include "platform/frontend/window/key_mapping.h"

#include <cctype>
#include <cstring>

namespace px {
namespace {

// Scan codes of the printable keys of a US keyboard, with the character
// unshifted and shifted.
struct PrintableKey {
  char Plain;
  char Shifted;
  uint8_t Scan;
};

constexpr PrintableKey kPrintable[] = {
    {'1', '!', 2},   {'2', '@', 3},   {'3', '#', 4},   {'4', '$', 5},   {'5', '%', 6},
    {'6', '^', 7},   {'7', '&', 8},   {'8', '*', 9},   {'9', '(', 10},  {'0', ')', 11},
    {'-', '_', 12},  {'=', '+', 13},  {'q', 'Q', 16},  {'w', 'W', 17},  {'e', 'E', 18},
    {'r', 'R', 19},  {'t', 'T', 20},  {'y', 'Y', 21},  {'u', 'U', 22},  {'i', 'I', 23},
    {'o', 'O', 24},  {'p', 'P', 25},  {'[', '{', 26},  {']', '}', 27},  {'a', 'A', 30},
    {'s', 'S', 31},  {'d', 'D', 32},  {'f', 'F', 33},  {'g', 'G', 34},  {'h', 'H', 35},
    {'j', 'J', 36},  {'k', 'K', 37},  {'l', 'L', 38},  {';', ':', 39},  {'\'', '"', 40},
    {'`', '~', 41},  {'\\', '|', 43}, {'z', 'Z', 44},  {'x', 'X', 45},  {'c', 'C', 46},
    {'v', 'V', 47},  {'b', 'B', 48},  {'n', 'N', 49},  {'m', 'M', 50},  {',', '<', 51},
    {'.', '>', 52},  {'/', '?', 53},  {' ', ' ', 57},
};

// SDL's keycode for a printable key is its unshifted ASCII character, so comparing with Plain is
// enough. The pointer refers to the static table and stays valid; null means the key is not in it.
const PrintableKey* FindPrintable(SDL_Keycode key) {
  for (const PrintableKey& k : kPrintable)
    if (key == static_cast<unsigned char>(k.Plain)) return &k;
  return nullptr;
}

// Extended keys: character 0 and the scan code.
bool ExtendedScan(SDL_Keycode key, uint8_t& scan) {
  switch (key) {
    case SDLK_F1: scan = 59; return true;
    case SDLK_F2: scan = 60; return true;
    case SDLK_F3: scan = 61; return true;
    case SDLK_F4: scan = 62; return true;
    case SDLK_F5: scan = 63; return true;
    case SDLK_F6: scan = 64; return true;
    case SDLK_F7: scan = 65; return true;
    case SDLK_F8: scan = 66; return true;
    case SDLK_F9: scan = 67; return true;
    case SDLK_F10: scan = 68; return true;
    case SDLK_HOME: scan = 71; return true;
    case SDLK_UP: scan = 72; return true;
    case SDLK_PAGEUP: scan = 73; return true;
    case SDLK_LEFT: scan = 75; return true;
    case SDLK_RIGHT: scan = 77; return true;
    case SDLK_END: scan = 79; return true;
    case SDLK_DOWN: scan = 80; return true;
    case SDLK_PAGEDOWN: scan = 81; return true;
    case SDLK_INSERT: scan = 82; return true;
    case SDLK_DELETE: scan = 83; return true;
    default: return false;
  }
}

// The keypad: digits with Num Lock, the cursor keys without.
bool KeypadKey(SDL_Keycode key, bool numLock, KeyStroke& out) {
  struct Pad {
    SDL_Keycode Key;
    char Digit;
    uint8_t Scan;
  };
  static constexpr Pad kPad[] = {
      {SDLK_KP_7, '7', 71}, {SDLK_KP_8, '8', 72}, {SDLK_KP_9, '9', 73}, {SDLK_KP_4, '4', 75},
      {SDLK_KP_5, '5', 76}, {SDLK_KP_6, '6', 77}, {SDLK_KP_1, '1', 79}, {SDLK_KP_2, '2', 80},
      {SDLK_KP_3, '3', 81}, {SDLK_KP_0, '0', 82}, {SDLK_KP_PERIOD, '.', 83},
  };
  for (const Pad& p : kPad) {
    if (p.Key != key) continue;
    if (numLock) {
      out = KeyStroke{static_cast<uint8_t>(p.Digit), p.Scan};
      return true;
    }
    if (p.Scan == 76) return false;  // the middle key gives nothing
    // Keypad 7 without Num Lock gives 0 and 71, exactly what Home gives; with Num Lock it gives
    // '7' and 71.
    out = KeyStroke{0, p.Scan};
    return true;
  }
  switch (key) {
    case SDLK_KP_ENTER: out = KeyStroke{13, 28}; return true;
    case SDLK_KP_DIVIDE: out = KeyStroke{'/', 53}; return true;
    case SDLK_KP_MULTIPLY: out = KeyStroke{'*', 55}; return true;
    case SDLK_KP_MINUS: out = KeyStroke{'-', 74}; return true;
    case SDLK_KP_PLUS: out = KeyStroke{'+', 78}; return true;
    default: return false;
  }
}

}  // namespace

bool MapSdlKey(SDL_Keycode key, uint16_t modifiers, KeyStroke& out, WindowKeyAction& action) {
  action = WindowKeyAction::None;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool caps = (modifiers & KMOD_CAPS) != 0;
  const bool num = (modifiers & KMOD_NUM) != 0;

  // Tested before the lookups, which would turn either Enter key into 13 and 28. Returning false
  // with the action set keeps the keystroke from the program.
  if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
    action = WindowKeyAction::ToggleFullScreen;
    return false;
  }
  // Has to come before the Ctrl+letter rule, which would make Ctrl+C character 3.
  if (ctrl && (key == SDLK_c || key == SDLK_PAUSE)) {
    action = WindowKeyAction::Quit;  // Ctrl+C and Ctrl+Break end the program
    return false;
  }

  uint8_t scan = 0;
  // Modifiers play no part here: Shift+F1 gives 0 and 59, the same as F1 alone.
  if (ExtendedScan(key, scan)) {
    out = KeyStroke{0, scan};
    return true;
  }
  if (KeypadKey(key, num, out)) return true;

  switch (key) {
    case SDLK_RETURN: out = KeyStroke{13, 28}; return true;
    case SDLK_ESCAPE: out = KeyStroke{27, 1}; return true;
    case SDLK_BACKSPACE: out = KeyStroke{8, 14}; return true;
    case SDLK_TAB:
      // Shift+Tab keeps scan code 15 but has character 0, which tells it from plain Tab with 9.
      out = shift ? KeyStroke{0, 15} : KeyStroke{9, 15};
      return true;
    default: break;
  }

  const PrintableKey* p = FindPrintable(key);
  if (!p) return false;
  const bool letter = std::isalpha(static_cast<unsigned char>(p->Plain)) != 0;
  // Alt wins over Ctrl and Shift when they are held together. Alt+Q gives 0 and 16.
  if (alt) {
    out = KeyStroke{0, p->Scan};  // Alt+key: an extended key of that scan code
    return true;
  }
  if (ctrl) {
    if (!letter) return false;
    // Letters count from 1: Ctrl+A gives 1 and Ctrl+Z gives 26. The table holds lower-case letters
    // in Plain, so Shift makes no difference.
    out = KeyStroke{static_cast<uint8_t>(p->Plain - 'a' + 1), p->Scan};
    return true;
  }
  bool upper = shift;
  // Caps Lock reverses Shift for letters only: with both, A gives 'a', while 1 with Caps Lock
  // alone stays '1'.
  if (letter && caps) upper = !upper;
  out = KeyStroke{static_cast<uint8_t>(upper ? p->Shifted : p->Plain), p->Scan};
  return true;
}

}  // namespace px
