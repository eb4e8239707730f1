// The front-end of a run without a person, as rlekit runs the program on one
// picture: nothing is shown, no input ever arrives, and pauses pass at once
// on a clock of its own. The program's prompts ask InputEnded() and go on
// unanswered, with their message on the screen, so a command ends where a
// user would first be asked for a key. Only the picture commands, whose
// waits are those prompts, run on it: a menu or the picker would wait on
// input that never comes.
#pragma once

#include <cstdint>

#include "platform/frontend.h"

namespace px {

class HeadlessFrontend final : public Frontend {
 public:
  void Poll(Machine&) override {}
  // Nothing will come, so there is nothing to wait for.
  void WaitForInput(Machine&) override {}
  void Pause(Machine& m, int ms) override;
  uint32_t TimeOfDayMs() override { return ClockMs_; }
  // The graphics screen is there, to be read back by the caller.
  bool CanShowPixels() const override { return true; }
  bool InputEnded() const override { return true; }

 private:
  uint32_t ClockMs_ = 0;  // midnight, moved on by the pauses
};

}  // namespace px
