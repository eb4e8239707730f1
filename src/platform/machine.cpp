/*
 * Passes the program's input, waiting, clock and speaker calls to the front-end, handing it this
 * machine so that keys and mouse motion can arrive before Kbd or Pointer is read.
 */
#include "platform/machine.h"

namespace px {

Machine::Machine(Frontend& frontend, Dos& dos) : Disk(dos), Fe(frontend) {
  Gfx.AdapterPresent = frontend.CanShowPixels();
}

bool Machine::KeyPressed() {
  Fe.Poll(*this);
  return Kbd.HasKey();
}

uint8_t Machine::ReadKey() {
  Fe.Poll(*this);
  while (!Kbd.HasKey()) Fe.WaitForInput(*this);
  return Kbd.ReadChar();
}

void Machine::MouseRead(uint16_t& buttons, int16_t& x, int16_t& y) {
  Fe.Poll(*this);
  Pointer.Read(buttons, x, y);
}

void Machine::Idle() { Fe.WaitForInput(*this); }

void Machine::Service() { Fe.Poll(*this); }

void Machine::Delay(int ms) {
  if (ms > 0) Fe.Pause(*this, ms);
}

TimeOfDay Machine::Time() {
  // The wrap at 86,400,000 ms keeps the hour within 0..23; 3,723,450 ms gives 1:02:03.45.
  uint32_t ms = Fe.TimeOfDayMs() % (24u * 3600u * 1000u);
  TimeOfDay t;
  t.Hour = static_cast<uint8_t>(ms / 3600000u);
  t.Minute = static_cast<uint8_t>(ms / 60000u % 60u);
  t.Second = static_cast<uint8_t>(ms / 1000u % 60u);
  t.Hundredths = static_cast<uint8_t>(ms / 10u % 100u);
  return t;
}

void Machine::Sound(int hz) {
  ++ToneCount;
  LastToneHz = hz;
  if (SpeakerOn) Fe.Sound(hz);
}

void Machine::NoSound() {
  // A frequency of 0 means silence; ToneCount and LastToneHz still describe the last tone.
  if (SpeakerOn) Fe.Sound(0);
}

}  // namespace px
