// The BIOS keyboard: a type-ahead queue of keystrokes, each a character and a
// scan code. A character of 0 marks an extended key (arrows, F-keys, ...).
#pragma once

#include <cstdint>
#include <deque>

namespace px {

struct KeyStroke {
  uint8_t Char = 0;
  uint8_t Scan = 0;
};

class Keyboard {
 public:
  // The BIOS buffer holds 15 strokes; further ones are lost.
  static constexpr std::size_t Capacity = 15;

  // Front-end side: a key was typed. Returns false when the queue was full.
  bool Push(KeyStroke k);

  // Program side, with the console's ReadKey rules: an extended key is read
  // as 0 followed by its scan code on the next read.
  bool HasKey() const { return PendingScan_ != 0 || !Queue_.empty(); }
  uint8_t ReadChar();  // only when HasKey()

  void Clear();

 private:
  std::deque<KeyStroke> Queue_;
  uint8_t PendingScan_ = 0;
};

}  // namespace px
