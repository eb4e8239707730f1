// Terminal input as PC keyboard and mouse events: a pure parser. Bytes read
// from the terminal and the passing of time go in, events come out; it never
// touches a file descriptor or a clock, so every case can be fed byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace px {

// One xterm SGR mouse report (modes 1003 + 1006).
struct MouseReport {
  enum class Action { Press, Release, Move, Wheel };
  Action Act = Action::Move;
  // 0 left, 1 middle, 2 right; 3 when a motion report has no button down.
  int Button = 3;
  // The cell under the pointer, 1-based.
  int Col = 1;
  int Row = 1;
};

struct InputEvent {
  enum class Kind {
    Key,        // Stroke: a BIOS keystroke
    Mouse,      // Mouse: a report
    Interrupt,  // Ctrl+C: the user ends the program
    PixelSize,  // Width x Height: the answer to CSI 14 t, the text area in pixels
  };
  Kind What = Kind::Key;
  KeyStroke Stroke;
  MouseReport Mouse;
  int Width = 0;
  int Height = 0;
};

class InputParser {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts as
  // the Esc key, as terminal programs do.
  static constexpr int64_t EscTimeoutMs = 50;
  // Terminal answers in string form (DCS, OSC, APC) get longer to finish.
  static constexpr int64_t StringTimeoutMs = 1000;

  // Takes bytes that arrived at time nowMs (any monotonic clock in ms).
  void Feed(std::string_view bytes, int64_t nowMs);
  // Tells the parser what time it is: an unfinished sequence whose wait is
  // over is settled (a lone ESC becomes Esc, anything else is dropped).
  void Expire(int64_t nowMs);
  // When Expire should be called next; -1 while nothing is unfinished.
  int64_t Deadline() const;

  // The events parsed so far, oldest first; the parser forgets them.
  std::vector<InputEvent> TakeEvents();
  bool HasEvents() const { return !Events_.empty(); }

 private:
  enum class State { Ground, Escape, Csi, Ss3, LinuxFn, String, StringEscape, Utf8 };

  void Byte(uint8_t b);
  void Ground(uint8_t b);
  void Key(uint8_t ch, uint8_t scan);
  void DispatchCsi(uint8_t final);
  void DispatchSs3(uint8_t final);
  void Utf8Done();

  State State_ = State::Ground;
  std::string Seq_;       // parameter and intermediate bytes of the sequence
  bool Overflow_ = false;  // the sequence grew too long: it is dropped at its end
  char32_t Code_ = 0;     // UTF-8 code point under construction
  int Utf8Left_ = 0;
  int64_t LastByteMs_ = 0;
  std::vector<InputEvent> Events_;
};

}  // namespace px
