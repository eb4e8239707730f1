// The emulated PC: owns the devices and the front-end link. Every wait of the
// program (a key test, a key read, a mouse read, a pause) goes through here,
// so the front-end can deliver input and show what changed.
#pragma once

#include <cstdint>

#include "platform/frontend.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/text_screen.h"

namespace px {

class Dos;

struct TimeOfDay {
  uint8_t Hour = 0;
  uint8_t Minute = 0;
  uint8_t Second = 0;
  uint8_t Hundredths = 0;
};

class Machine {
 public:
  Machine(Frontend& frontend, Dos& dos);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  TextScreen Screen;
  Graphics Gfx{Screen};
  Keyboard Kbd;
  Mouse Pointer;
  Dos& Disk;
  Frontend& Fe;

  // Console key test: lets the front-end deliver input, does not consume.
  bool KeyPressed();
  // Console ReadKey: waits for a key; an extended key reads as 0, then its
  // scan code.
  uint8_t ReadKey();
  // Mouse function 3, after the front-end has delivered pending motion.
  void MouseRead(uint16_t& buttons, int16_t& x, int16_t& y);
  // Blocks until some input arrives; for polling loops that found nothing.
  void Idle();
  // For long work that reads no input: lets the front-end take in input and
  // show what changed, so progress is seen and a request to end the program
  // (Ctrl+C) is acted on at once rather than after the work.
  void Service();
  // Whether the front-end will never deliver input; see Frontend.
  bool InputEnded() const { return Fe.InputEnded(); }
  // Pause in milliseconds.
  void Delay(int ms);
  // Time of day with hundredths of a second.
  TimeOfDay Time();

  // The speaker. ToneCount counts the tones started, for tests. With
  // SpeakerOn false the tones are counted but never reach the front-end.
  void Sound(int hz);
  void NoSound();
  bool SpeakerOn = true;
  uint64_t ToneCount = 0;
  int LastToneHz = 0;

  // The heap query: free memory in bytes. The emulated PC has plenty; tests
  // lower it to reach the out-of-memory paths.
  long HeapFree = 512L * 1024L;
};

}  // namespace px
