/*
 * Services the machine, then drops queued keys up to and including Esc.
 */
#include "imaging/read_breaks.h"

#include "tui/key_codes.h"

namespace px {

bool EscDuringRead(Program& p) {
  p.M.Service();
  while (p.Input.KeyWaiting())
    if (p.Input.ReadKeyCode() == KeyEsc) return true;
  return false;
}

}  // namespace px
