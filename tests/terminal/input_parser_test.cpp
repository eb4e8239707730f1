/*
 * Checks how terminal bytes become input events, and how mouse reports become pointer motion and
 * button bits. Each parser case is a list of timed steps whose events are written out as one line
 * of text and compared with the expected line. The same table runs twice, with whole steps and
 * byte by byte, so the result may not depend on how reads are cut. Times are plain numbers passed
 * in by the tests, so timeouts are exercised without any waiting.
 */
#include "platform/frontend/terminal/input_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace px {
namespace {

// One step: bytes arriving at a time, or (no bytes) the clock reaching it.
struct Step {
  std::string Bytes;
  // Counted from the start of the case, not from the previous step: times 0, 30 and 60 are two
  // gaps of 30 ms.
  int64_t AtMs = 0;
};

struct Case {
  const char* Name;
  std::vector<Step> Steps;
  const char* Expected;  // events, space-separated
};

// A key is written as character, then scan code: the letter a gives "K97,30" and the up arrow
// "K0,72". Mouse events give the button, then column and row.
std::string Describe(const InputEvent& e) {
  switch (e.What) {
    case InputEvent::Kind::Key:
      return "K" + std::to_string(e.Stroke.Char) + "," + std::to_string(e.Stroke.Scan);
    case InputEvent::Kind::Interrupt:
      return "INT";
    case InputEvent::Kind::PixelSize:
      return "PX" + std::to_string(e.Width) + "x" + std::to_string(e.Height);
    case InputEvent::Kind::Mouse: {
      // Indexed by the numeric value of the action, so the order must match MouseReport::Action.
      static const char* kAct[] = {"press", "release", "move", "wheel"};
      return std::string("M") + kAct[static_cast<int>(e.Mouse.Act)] + "," +
             std::to_string(e.Mouse.Button) + "@" + std::to_string(e.Mouse.Col) + "," +
             std::to_string(e.Mouse.Row);
    }
  }
  return "?";
}

std::string Parse(const std::vector<Step>& steps, bool byteByByte) {
  InputParser p;
  std::string out;
  auto collect = [&] {
    // Events are taken after every step and joined by single spaces, so the text shows their order
    // but not the step they came from.
    for (const InputEvent& e : p.TakeEvents()) out += (out.empty() ? "" : " ") + Describe(e);
  };
  for (const Step& s : steps) {
    if (s.Bytes.empty()) {
      p.Expire(s.AtMs);
    } else if (byteByByte) {
      // All bytes of a step share its time, so feeding them singly adds no delay that could set
      // off a timeout.
      for (char c : s.Bytes) p.Feed(std::string_view(&c, 1), s.AtMs);
    } else {
      p.Feed(s.Bytes, s.AtMs);
    }
    collect();
  }
  return out;
}

// Built with a length, because a string made from the literal "\0" would be empty and Parse would
// take the step for a clock tick.
const std::string kNul(1, '\0');

// In "esc then key late" no clock step comes between: the Feed at 80 ms must itself notice that
// the Escape from 0 ms has run out, and report it before the a. In "sequence split in time" each
// gap is 30 ms, so the sequence survives although it takes 60 ms in all. A cut-off CSI yields no
// event, unlike a lone Escape, which becomes a key.
const std::vector<Case> kCases = {
    // Printable ASCII with PC scan codes; control keys.
    {"letters", {{"aZ"}}, "K97,30 K90,44"},
    {"digits and signs", {{"1!0 /"}}, "K49,2 K33,2 K48,11 K32,57 K47,53"},
    {"enter tab backspace", {{"\r\t\x7f\b"}}, "K13,28 K9,15 K8,14 K8,14"},
    {"ctrl letters", {{"\x01\x1a"}}, "K1,30 K26,44"},
    {"nul key", {{kNul}}, "K0,3"},
    {"ctrl c ends", {{"\x03"}}, "INT"},
    // Cursor keys in normal and application mode.
    {"arrows csi", {{"\x1b[A\x1b[B\x1b[C\x1b[D"}}, "K0,72 K0,80 K0,77 K0,75"},
    {"arrows ss3", {{"\x1bOA\x1bOB\x1bOC\x1bOD"}}, "K0,72 K0,80 K0,77 K0,75"},
    {"home end xterm", {{"\x1b[H\x1b[F\x1bOH\x1bOF"}}, "K0,71 K0,79 K0,71 K0,79"},
    {"home end vt220 and rxvt", {{"\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}}, "K0,71 K0,79 K0,71 K0,79"},
    {"ins del pgup pgdn", {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}}, "K0,82 K0,83 K0,73 K0,81"},
    // F1..F10 in xterm, VT220 and Linux-console forms.
    {"f1-f4 ss3", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, "K0,59 K0,60 K0,61 K0,62"},
    {"f1-f5 vt220", {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}}, "K0,59 K0,60 K0,61 K0,62 K0,63"},
    {"f6-f10", {{"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}}, "K0,64 K0,65 K0,66 K0,67 K0,68"},
    {"f1-f5 linux console", {{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}}, "K0,59 K0,60 K0,61 K0,62 K0,63"},
    // Modifiers pick the BIOS codes of Shift, Ctrl and Alt.
    {"modified keys", {{"\x1b[1;5D\x1b[1;2A\x1b[15;2~\x1b[1;3P\x1b[Z"}}, "K0,115 K0,72 K0,88 K0,104 K0,15"},
    {"esc and a key at once", {{"\x1bx\x1b\r"}}, "K27,1 K120,45 K27,1 K13,28"},
    // The lone Escape: only after 50 ms without a following byte.
    {"esc waits 49 ms", {{"\x1b", 0}, {"", 49}}, ""},
    {"esc at 50 ms", {{"\x1b", 0}, {"", 50}}, "K27,1"},
    {"esc then key late", {{"\x1b", 0}, {"a", 80}}, "K27,1 K97,30"},
    {"esc twice", {{"\x1b\x1b", 0}, {"", 50}}, "K27,1 K27,1"},
    {"esc before a sequence", {{"\x1b\x1b[B"}}, "K27,1 K0,80"},
    {"sequence split in time", {{"\x1b", 0}, {"[", 30}, {"A", 60}}, "K0,72"},
    {"sequence split too late", {{"\x1b", 0}, {"[A", 60}}, "K27,1 K91,26 K65,30"},
    {"cut-off csi dropped", {{"\x1b[1;", 0}, {"", 50}, {"x", 60}}, "K120,45"},
    // Unknown sequences and terminal answers vanish whole.
    {"unknown csi", {{"\x1b[99~x"}}, "K120,45"},
    {"late query answers", {{"\x1b[?62;4c\x1b[?1;0;1000S\x1b[I\x1b[200~"}}, ""},
    {"string answers", {{"\x1b]11;rgb:0000/0000/0000\x07\x1b_Gi=31;OK\x1b\\\x1bP>|xterm(379)\x1b\\q"}}, "K113,16"},
    {"csi with intermediates", {{"\x1b[2 q\x1b[1$y"}}, ""},
    {"control byte aborts csi", {{"\x1b[12\r"}}, "K13,28"},
    // SGR mouse reports.
    {"mouse press release", {{"\x1b[<0;10;5M\x1b[<0;10;5m"}}, "Mpress,0@10,5 Mrelease,0@10,5"},
    {"mouse right and motion", {{"\x1b[<2;1;1M\x1b[<35;11;6M\x1b[<32;12;7M"}}, "Mpress,2@1,1 Mmove,3@11,6 Mmove,0@12,7"},
    {"mouse wheel", {{"\x1b[<64;3;4M"}}, "Mwheel,0@3,4"},
    {"mouse report split", {{"\x1b[<35;4", 0}, {"0;13M", 20}}, "Mmove,3@40,13"},
    // Text area in pixels, the answer to CSI 14 t.
    {"pixel size", {{"\x1b[4;480;640t"}}, "PX640x480"},
    // Characters outside ASCII, as UTF-8, into code page 437.
    {"utf8 to cp437", {{"\xc3\xa9\xe2\x96\x88"}}, "K130,0 K219,0"},
    {"utf8 split", {{"\xc3", 0}, {"\xa9", 5}}, "K130,0"},
    {"utf8 not in cp437", {{"\xe2\x82\xac"}}, ""},
};

TEST(InputParser, KeyTable) {
  for (const Case& c : kCases) EXPECT_EQ(Parse(c.Steps, false), c.Expected) << c.Name;
}

TEST(InputParser, SameEventsByteByByte) {
  for (const Case& c : kCases) EXPECT_EQ(Parse(c.Steps, true), c.Expected) << c.Name;
}

TEST(InputParser, DeadlineOnlyWhileUnfinished) {
  InputParser p;
  // -1 means that no unfinished input is waiting for the clock.
  EXPECT_EQ(p.Deadline(), -1);
  p.Feed("a", 100);
  EXPECT_EQ(p.Deadline(), -1);
  p.Feed("\x1b", 200);
  EXPECT_EQ(p.Deadline(), 250);
  p.Feed("[", 230);
  // Each further byte restarts the 50 ms: 230 + 50, not 200 + 50.
  EXPECT_EQ(p.Deadline(), 280);
  p.Feed("B", 240);
  EXPECT_EQ(p.Deadline(), -1);
  p.Feed("\x1b_Gi=1", 300);
  // An unfinished string answer has a timeout of its own instead of the 50 ms for keys.
  EXPECT_EQ(p.Deadline(), 300 + InputParser::StringTimeoutMs);
}

MouseReport Report(MouseReport::Action act, int button, int col, int row) {
  MouseReport r;
  r.Act = act;
  r.Button = button;
  r.Col = col;
  r.Row = row;
  return r;
}

TEST(MouseTracker, MotionBetweenReportsInDriverPixels) {
  using A = MouseReport::Action;
  MouseTracker t;
  // One character cell counts as 8 pixels both ways. From 40,13 to 41,16 is 1 column and 3 rows,
  // hence 8 and 24; on to 38,15 is -3 and -1, hence -24 and -8. The press also moves the pointer,
  // since its column differs from the report before it.
  struct {
    MouseReport R;
    int Dx, Dy;
  } steps[] = {
      {Report(A::Move, 3, 40, 13), 0, 0},  // the first report only sets the reference
      {Report(A::Move, 3, 41, 16), 8, 24},
      {Report(A::Move, 3, 38, 15), -24, -8},
      {Report(A::Wheel, 0, 38, 15), 0, 0},
      {Report(A::Press, 0, 39, 15), 8, 0},
  };
  int64_t now = 0;
  for (const auto& s : steps) {
    MouseTracker::Motion m = t.Take(s.R, now += 100);
    EXPECT_EQ(m.Dx, s.Dx);
    EXPECT_EQ(m.Dy, s.Dy);
  }
}

TEST(MouseTracker, ButtonsAndQuickClicks) {
  using A = MouseReport::Action;
  MouseTracker t;
  int64_t now = 1000;
  // Slow presses and releases: as they come. Middle button: nothing.
  t.Take(Report(A::Press, 0, 1, 1), now);
  // Report button 0 is bit 1 and button 2 is bit 2, so both together read 3. The middle button,
  // number 1, adds no bit.
  EXPECT_EQ(t.Buttons(), 1);
  t.Take(Report(A::Press, 2, 1, 1), now += 100);
  t.Take(Report(A::Press, 1, 1, 1), now);
  EXPECT_EQ(t.Buttons(), 3);
  t.Take(Report(A::Release, 0, 1, 1), now += 100);
  // Releasing the left button takes its bit from 3 and leaves the right one, 2.
  EXPECT_EQ(t.Buttons(), 2);
  // Motion with no button down mends a lost release.
  t.Take(Report(A::Move, 3, 2, 1), now += 100);
  EXPECT_EQ(t.Buttons(), 0);
  EXPECT_EQ(t.Deadline(), -1);

  // A quick click: the release waits until the press has lasted MinClickMs,
  // also through a motion report in between.
  t.Take(Report(A::Press, 2, 2, 1), now += 100);
  // Uses now + 1 without changing now, which stays the time of the press that the deadline is
  // measured from.
  t.Take(Report(A::Release, 2, 2, 1), now + 1);
  t.Take(Report(A::Move, 3, 3, 1), now + 2);
  EXPECT_EQ(t.Buttons(), 2);
  EXPECT_EQ(t.Deadline(), now + MouseTracker::MinClickMs);
  // One millisecond short of the deadline the button must still be down; at the deadline itself it
  // goes up.
  t.Expire(now + MouseTracker::MinClickMs - 1);
  EXPECT_EQ(t.Buttons(), 2);
  t.Expire(now + MouseTracker::MinClickMs);
  EXPECT_EQ(t.Buttons(), 0);
  EXPECT_EQ(t.Deadline(), -1);
}

}  // namespace
}  // namespace px
