#include "shell/prompts.h"

#include "platform/text.h"
#include "platform/vga_palette.h"
#include "shell/viewer_frame.h"
#include "tui/key_codes.h"

namespace px {
namespace {

constexpr uint8_t PromptFore = vga::Red;
constexpr uint8_t PromptBack = vga::Black;
constexpr int MessageRow = 19;
constexpr int ContinueRow = 20;
constexpr int SettleMs = 100;

bool IsMotion(uint8_t code) { return code >= MouseUp && code <= MouseRight; }

// Reads and drops every key typed before the prompt appeared.
void DropTypedAhead(KeyInput& keys) {
  while (keys.KeyWaiting()) keys.LastKey = keys.ReadKeyCode();
}

}  // namespace

void PressAnyKeyText(Program& p, std::string_view message) {
  KeyInput& keys = p.Input;
  DropTypedAhead(keys);
  keys.LastKey = 0;
  keys.Beep();
  p.Win.PutTextCentred(MessageRow, PromptFore, PromptBack, CutText(message));
  p.Win.PutTextCentred(ContinueRow, PromptFore, PromptBack, " Press any key to continue ");
  p.M.Delay(SettleMs);
  // Without input to come the prompt stays shown and the command goes on.
  if (p.M.InputEnded()) return;
  // Any key, button or mouse movement answers this prompt.
  do {
    keys.LastKey = keys.ReadKeyCode();
  } while (keys.LastKey == 0);
  if (IsMouseButton(keys.LastKey)) keys.WaitMouseRelease();
  keys.LastKey = 0;
}

void PressAnyKeyGraphic(Program& p, std::string_view message) {
  KeyInput& keys = p.Input;
  keys.Beep();
  ShowFooter(p, JoinText({message, " Press any key ... "}));
  DropTypedAhead(keys);
  // Without input to come the picture stays, with the prompt in its footer.
  if (p.M.InputEnded()) {
    keys.LastKey = 0;
    return;
  }
  // Mouse movement does not answer here: the picture stays until a key or
  // a button.
  do {
    keys.LastKey = keys.ReadKeyCode();
  } while (keys.LastKey == 0 || IsMotion(keys.LastKey));
  if (IsMouseButton(keys.LastKey)) keys.WaitMouseRelease();
  keys.LastKey = 0;
  p.M.Gfx.ClearScreen();
}

}  // namespace px
