// The front-end of the tests: input comes from a script, pauses advance a
// virtual clock at once, beeps are counted, and when the program waits for
// input with nothing left in the script it throws, so a test ends instead of
// hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string_view>

#include "platform/frontend.h"
#include "platform/keyboard.h"

namespace px {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the program waits for input, but the script has ended") {}
};

class ScriptedFrontend : public Frontend {
 public:
  // When an event of the script reaches the machine.
  enum class When {
    Waiting,  // when the program blocks waiting for input (the default)
    Now,      // at the next poll of any kind: typed ahead
    AfterPolls,  // after a number of non-blocking polls: typed while working
  };

  struct Event {
    enum class Kind { Key, Move, Buttons } What = Kind::Key;
    KeyStroke Stroke;
    int Dx = 0, Dy = 0;
    uint16_t ButtonBits = 0;
    When Trigger = When::Waiting;
    int Polls = 0;
  };

  // Script building; each returns *this so calls chain.
  ScriptedFrontend& Key(uint8_t ch, When when = When::Waiting, int polls = 0);
  ScriptedFrontend& Extended(uint8_t scan, When when = When::Waiting, int polls = 0);
  ScriptedFrontend& Type(std::string_view chars, When when = When::Waiting);
  ScriptedFrontend& MoveMouse(int dx, int dy, When when = When::Waiting);
  ScriptedFrontend& Buttons(uint16_t bits, When when = When::Waiting);
  // Press and release of a button (1 left, 2 right).
  ScriptedFrontend& Click(uint16_t bits);
  ScriptedFrontend& Add(const Event& e);

  bool Empty() const { return Queue_.empty(); }
  std::size_t Pending() const { return Queue_.size(); }

  // Settings and counters for tests.
  bool PixelsShown = true;
  uint32_t ClockMs = 10u * 3600u * 1000u;  // virtual time of day
  uint64_t PausedMs = 0;                    // total of all pauses
  int Beeps = 0;                            // 800 Hz tones started
  int Waits = 0;                            // blocking waits
  uint64_t PollCount = 0;                   // non-blocking polls

  // Frontend
  void Poll(Machine& m) override;
  void WaitForInput(Machine& m) override;
  void Pause(Machine& m, int ms) override;
  uint32_t TimeOfDayMs() override { return ClockMs; }
  bool CanShowPixels() const override { return PixelsShown; }
  void Sound(int hz) override;

 private:
  void Deliver(Machine& m, const Event& e);
  std::deque<Event> Queue_;
};

}  // namespace px
