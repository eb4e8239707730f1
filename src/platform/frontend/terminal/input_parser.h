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

// Turns successive mouse reports into what the PC's mouse driver holds: the
// motion since the previous report in driver pixels (8 a cell), and the
// button bits (bit 0 left, bit 1 right). A release that follows its press
// within MinClickMs is held back until then, so that a quick click (both
// reports in one read) is still seen down by a program that polls the
// buttons. Pure, like the parser: times come in from outside.
class MouseTracker {
 public:
  static constexpr int64_t MinClickMs = 50;
  static constexpr int PixelsPerCell = 8;

  struct Motion {
    int Dx = 0;
    int Dy = 0;
  };
  Motion Take(const MouseReport& r, int64_t nowMs);
  // Lets held-back releases through once their time has come.
  void Expire(int64_t nowMs);
  // When Expire should be called next; -1 while nothing is held back.
  int64_t Deadline() const;
  uint16_t Buttons() const { return Buttons_; }

 private:
  bool Have_ = false;
  int Col_ = 0;
  int Row_ = 0;
  uint16_t Buttons_ = 0;
  int64_t PressedMs_[2] = {0, 0};
  int64_t ReleaseDueMs_[2] = {-1, -1};  // -1: no release held back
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
