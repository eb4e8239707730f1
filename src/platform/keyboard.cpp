#include "platform/keyboard.h"

namespace px {

bool Keyboard::Push(KeyStroke k) {
  if (Queue_.size() >= Capacity) return false;
  Queue_.push_back(k);
  return true;
}

uint8_t Keyboard::ReadChar() {
  if (PendingScan_ != 0) {
    uint8_t s = PendingScan_;
    PendingScan_ = 0;
    return s;
  }
  if (Queue_.empty()) return 0;
  KeyStroke k = Queue_.front();
  Queue_.pop_front();
  if (k.Char == 0) {
    // An extended key with scan code 0 cannot be told apart from "nothing
    // pending"; the BIOS never produces one, so it is read as a bare 0.
    PendingScan_ = k.Scan;
    return 0;
  }
  return k.Char;
}

void Keyboard::Clear() {
  Queue_.clear();
  PendingScan_ = 0;
}

}  // namespace px
