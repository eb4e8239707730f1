/*
 * Replays a scripted queue of input events into a machine's keyboard and pointer. The builder
 * calls append to the queue, and Poll and WaitForInput both take from its front, so events arrive
 * in script order whatever their triggers. An event at the head that is not yet due for a poll
 * therefore holds back those behind it, even ones marked Now.
 */
#include "support/scripted_frontend.h"

#include "platform/machine.h"

namespace px {

ScriptedFrontend& ScriptedFrontend::Add(const Event& e) {
  Queue_.push_back(e);
  return *this;
}

ScriptedFrontend& ScriptedFrontend::Key(uint8_t ch, When when, int polls) {
  Event e;
  e.Stroke = KeyStroke{ch, 0};
  e.Trigger = when;
  e.Polls = polls;
  return Add(e);
}

ScriptedFrontend& ScriptedFrontend::Extended(uint8_t scan, When when, int polls) {
  Event e;
  e.Stroke = KeyStroke{0, scan};
  e.Trigger = when;
  e.Polls = polls;
  return Add(e);
}

ScriptedFrontend& ScriptedFrontend::Type(std::string_view chars, When when) {
  for (char c : chars) Key(static_cast<uint8_t>(c), when);
  return *this;
}

ScriptedFrontend& ScriptedFrontend::MoveMouse(int dx, int dy, When when) {
  Event e;
  e.What = Event::Kind::Move;
  e.Dx = dx;
  e.Dy = dy;
  e.Trigger = when;
  return Add(e);
}

ScriptedFrontend& ScriptedFrontend::Buttons(uint16_t bits, When when) {
  Event e;
  e.What = Event::Kind::Buttons;
  e.ButtonBits = bits;
  e.Trigger = when;
  return Add(e);
}

ScriptedFrontend& ScriptedFrontend::Click(uint16_t bits) { return Buttons(bits).Buttons(0); }

void ScriptedFrontend::Deliver(Machine& m, const Event& e) {
  switch (e.What) {
    case Event::Kind::Key:
      m.Kbd.Push(e.Stroke);
      break;
    case Event::Kind::Move:
      m.Pointer.MoveBy(e.Dx, e.Dy);
      break;
    case Event::Kind::Buttons:
      m.Pointer.SetButtons(e.ButtonBits);
      break;
  }
}

void ScriptedFrontend::Poll(Machine& m) {
  ++PollCount;
  while (!Queue_.empty()) {
    Event& head = Queue_.front();
    if (head.Trigger == When::Waiting) return;
    if (head.Trigger == When::AfterPolls && head.Polls > 0) {
      // With Polls = 2, two polls only count down and the third delivers.
      --head.Polls;
      return;
    }
    // Copied first, because pop_front destroys the element head refers to.
    Event e = head;
    Queue_.pop_front();
    Deliver(m, e);
  }
}

void ScriptedFrontend::WaitForInput(Machine& m) {
  ++Waits;
  if (Queue_.empty()) throw ScriptExhausted();
  // A blocking wait takes the head whatever its trigger, dropping any polls still to count.
  Event e = Queue_.front();
  Queue_.pop_front();
  Deliver(m, e);
}

void ScriptedFrontend::Pause(Machine&, int ms) {
  PausedMs += static_cast<uint64_t>(ms);
  // Wraps at midnight: 86,399,990 plus 20 ms gives 10.
  ClockMs = static_cast<uint32_t>((ClockMs + static_cast<uint64_t>(ms)) % (24ull * 3600ull * 1000ull));
}

void ScriptedFrontend::Sound(int hz) {
  if (hz == 800) ++Beeps;
}

}  // namespace px
