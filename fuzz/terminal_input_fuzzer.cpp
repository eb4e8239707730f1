// Arbitrary terminal bytes through the terminal front-end's input parser.
//
// Input: byte 0 picks how the rest is cut into reads; each read arrives a
// number of milliseconds after the one before (taken from the data too), so
// escape timeouts fall inside and between sequences.
//
// Properties:
//   - only the event kinds the front-end knows come out, with sane fields: a
//     key is never (0, 0), an extended key has a scan code the parser's
//     tables can give, mouse buttons are 0..3 on cells from 1 up;
//   - no more events than bytes (plus the one a lone Esc may give on expiry);
//   - once time runs out, nothing stays unfinished (no hang waiting for a
//     sequence that never ends);
//   - the same bytes fed whole or one at a time, at the same moment, give the
//     same events.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/frontend/terminal/input_parser.h"

namespace {

using px::InputEvent;
using px::InputParser;
using px::fuzz::Require;

// Every scan code an extended key (character 0) can carry: the keys of the
// PC keyboard with and without Shift, Ctrl and Alt, letters with Alt, the
// NUL key and Shift+Tab.
const std::set<int>& ExtendedScans() {
  static const std::set<int> scans = [] {
    std::set<int> s = {3, 15};
    for (int c = 16; c <= 50; ++c) s.insert(c);  // Alt + letter rows
    for (int c : {71, 72, 73, 75, 77, 79, 80, 81, 82, 83}) s.insert(c);
    for (int c : {141, 145, 115, 116, 119, 117, 132, 118, 146, 147}) s.insert(c);
    for (int c : {152, 160, 155, 157, 151, 159, 153, 161, 162, 163}) s.insert(c);
    for (int c = 133; c <= 140; ++c) s.insert(c);  // F11, F12
    for (int c = 59; c <= 68; ++c) s.insert(c);    // F1..F10
    for (int c = 84; c <= 113; ++c) s.insert(c);   // F1..F10 with Shift, Ctrl, Alt
    return s;
  }();
  return scans;
}

void CheckEvent(const InputEvent& e) {
  switch (e.What) {
    case InputEvent::Kind::Key:
      Require(e.Stroke.Char != 0 || e.Stroke.Scan != 0, "a key of character 0 and scan code 0");
      if (e.Stroke.Char == 0)
        Require(ExtendedScans().count(e.Stroke.Scan) == 1,
                "an extended key with an unknown scan code " + std::to_string(e.Stroke.Scan));
      break;
    case InputEvent::Kind::Mouse:
      Require(e.Mouse.Button >= 0 && e.Mouse.Button <= 3, "a mouse button outside 0..3");
      Require(e.Mouse.Col >= 1 && e.Mouse.Row >= 1, "a mouse cell before 1");
      Require(e.Mouse.Act == px::MouseReport::Action::Press || e.Mouse.Act == px::MouseReport::Action::Release ||
                  e.Mouse.Act == px::MouseReport::Action::Move || e.Mouse.Act == px::MouseReport::Action::Wheel,
              "an unknown mouse action");
      break;
    case InputEvent::Kind::Interrupt:
      break;
    case InputEvent::Kind::PixelSize:
      Require(e.Width >= 0 && e.Height >= 0, "a negative pixel size");
      break;
    default:
      px::fuzz::Violated("an unknown event kind");
  }
}

bool SameEvent(const InputEvent& a, const InputEvent& b) {
  if (a.What != b.What) return false;
  switch (a.What) {
    case InputEvent::Kind::Key:
      return a.Stroke.Char == b.Stroke.Char && a.Stroke.Scan == b.Stroke.Scan;
    case InputEvent::Kind::Mouse:
      return a.Mouse.Act == b.Mouse.Act && a.Mouse.Button == b.Mouse.Button && a.Mouse.Col == b.Mouse.Col &&
             a.Mouse.Row == b.Mouse.Row;
    case InputEvent::Kind::PixelSize:
      return a.Width == b.Width && a.Height == b.Height;
    default:
      return true;
  }
}

// Feeds everything at one moment, whole or byte by byte, then lets time run out.
std::vector<InputEvent> AtOnce(std::string_view bytes, bool byteByByte) {
  InputParser parser;
  if (byteByByte)
    for (char c : bytes) parser.Feed(std::string_view(&c, 1), 1000);
  else
    parser.Feed(bytes, 1000);
  parser.Expire(1000 + InputParser::StringTimeoutMs + 1);
  Require(parser.Deadline() == -1, "a sequence stays unfinished after its time ran out");
  return parser.TakeEvents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t cut = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  // Cut into reads of 1..16 bytes, each a few ms after the last.
  InputParser parser;
  std::vector<InputEvent> events;
  int64_t now = 0;
  std::size_t pos = 0;
  unsigned step = cut;
  while (pos < bytes.size()) {
    const std::size_t len = std::min<std::size_t>(1 + (step & 15), bytes.size() - pos);
    now += (step >> 4) * 7;  // 0..105 ms: inside and past the Esc timeout
    parser.Expire(now);
    parser.Feed(bytes.substr(pos, len), now);
    const int64_t deadline = parser.Deadline();
    Require(deadline == -1 || deadline > now - 1, "a deadline in the past");
    for (const InputEvent& e : parser.TakeEvents()) events.push_back(e);
    pos += len;
    step = step * 33 + static_cast<unsigned char>(bytes[pos - 1]);
    step &= 0xFF;
  }
  parser.Expire(now + InputParser::StringTimeoutMs + 1);
  Require(parser.Deadline() == -1, "a sequence stays unfinished after its time ran out");
  for (const InputEvent& e : parser.TakeEvents()) events.push_back(e);
  Require(events.size() <= bytes.size() + 1, "more events than bytes");
  for (const InputEvent& e : events) CheckEvent(e);

  const std::vector<InputEvent> whole = AtOnce(bytes, false);
  const std::vector<InputEvent> single = AtOnce(bytes, true);
  Require(whole.size() == single.size(), "whole and byte-by-byte feeding give different numbers of events");
  for (std::size_t i = 0; i < whole.size(); ++i)
    Require(SameEvent(whole[i], single[i]), "whole and byte-by-byte feeding give different events");
  for (const InputEvent& e : whole) CheckEvent(e);
  return 0;
}
