// What shows the emulated PC to a person and feeds it input: the terminal,
// the SDL window, the headless front-end of rlekit's runs, or the scripted
// front-end of the tests. The program never
// talks to one directly; every wait of the Machine goes through here.
#pragma once

#include <cstdint>

namespace px {

class Machine;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Delivers input that has arrived into the keyboard and mouse, and shows
  // screens that changed at a rate of the front-end's choosing. Never blocks.
  virtual void Poll(Machine& m) = 0;

  // The program has nothing to do until input arrives: show the current
  // screen at once, then block until some input has been delivered (or a
  // short timeout passed, for blinking and resizes). Never spins.
  virtual void WaitForInput(Machine& m) = 0;

  // A pause of the given length; the screen stays shown and input that
  // arrives meanwhile is queued.
  virtual void Pause(Machine& m, int ms) = 0;

  // Local time of day, in milliseconds since midnight.
  virtual uint32_t TimeOfDayMs() = 0;

  // Whether this front-end can show the 640 x 480 graphics screen; the
  // graphics library detects a VGA adapter only then.
  virtual bool CanShowPixels() const = 0;

  // The PC speaker: a tone of hz starts, or with 0 the sound stops.
  virtual void Sound(int hz) { (void)hz; }

  // True when no input will ever arrive (a run without a person): waiting
  // for a key would never end, so the prompts show their message and go on
  // unanswered.
  virtual bool InputEnded() const { return false; }
};

}  // namespace px

namespace px {

// Thrown by a front-end when the user ends the program from outside it
// (Ctrl+C in the terminal, closing the window). Only main catches it.
struct FrontendQuit {
  int ExitCode = 0;
  // A signal that ended the program (SIGTERM): main raises it again once
  // everything is given back, so the program ends as the signal ends it.
  int Signal = 0;
};

}  // namespace px
