// The press-any-key prompts: what answers them, what is dropped, and what
// they show on the text and the graphics screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "program/program.h"
#include "shell/prompts.h"
#include "shell/viewer_frame.h"
#include "platform/dos.h"
#include "support/scripted_frontend.h"
#include "platform/screen_fonts.h"

namespace px {
namespace {

// Keeps the graphics screen as it was when the program first waited for
// input: what the user saw while the prompt waited (the prompt clears the
// screen before it returns). The shared program fixture has a plain
// scripted front-end, so these tests build their own small rig.
struct WatchingFrontend : ScriptedFrontend {
  // The copy is taken before the base class handles the wait, and SeenWaiting is filled once.
  // Later waits leave it alone, so it holds the prompt as drawn even when the script makes the
  // program wait several times.
  void WaitForInput(Machine& m) override {
    if (!SeenWaiting) SeenWaiting = m.Gfx.Pixels();
    ScriptedFrontend::WaitForInput(m);
  }
  // Stays empty when the program never waits for input, so a test has to check it before reading
  // the pixels.
  std::optional<Graphics::Framebuffer> SeenWaiting;
};

// The machine is built on references to the front-end and the disk, and the program on the
// machine. Members are destroyed in reverse order, so P goes first and Fe last. Reordering the
// fields would let a user outlive what it refers to.
struct Rig {
  explicit Rig(bool graphics) {
    DosConfig c;
    c.StartDir = std::filesystem::temp_directory_path().string();
    Disk = std::make_unique<Dos>(c);
    M = std::make_unique<Machine>(Fe, *Disk);
    P = std::make_unique<Program>(*M);
    P->Input.InitKeyInput();
    if (graphics) StartGraphics(*P);
  }
  WatchingFrontend Fe;
  std::unique_ptr<Dos> Disk;
  std::unique_ptr<Machine> M;
  std::unique_ptr<Program> P;
};

// If a prompt read one event too many, this key would be gone and Pending() would be 0.
constexpr uint8_t Sentinel = 'z';  // typed after the answer; must stay queued

// The ways a user may answer, each followed by the sentinel key.
struct Answer {
  const char* Name;
  std::function<void(ScriptedFrontend&)> Script;
};
const Answer kKey{"key", [](ScriptedFrontend& f) { f.Key('x').Key(Sentinel); }};
// A click is two events, press and release. A prompt that returned on the press would leave the
// release and the sentinel queued, so Pending() would be 2.
const Answer kLeft{"left button", [](ScriptedFrontend& f) { f.Buttons(1).Buttons(0).Key(Sentinel); }};
const Answer kRight{"right button", [](ScriptedFrontend& f) { f.Buttons(2).Buttons(0).Key(Sentinel); }};
// No other answer follows the motion, so a prompt that ignores motion would take the sentinel
// instead. The graphics test therefore uses its own motion case.
const Answer kMotion{"mouse motion", [](ScriptedFrontend& f) { f.MoveMouse(0, 24).Key(Sentinel); }};

void ExpectAnsweredBy(Rig& r, const char* name) {
  EXPECT_EQ(r.Fe.Pending(), 1u) << name << ": the prompt took exactly its answer";
  EXPECT_EQ(r.M->Pointer.Buttons(), 0) << name << ": returned only after the release";
  // The answer must not remain as the last key, where later code could take it for a command.
  EXPECT_EQ(r.P->Input.LastKey, 0) << name;
}

// The two keys marked Now are there before the prompt starts. Had 'q' answered, 'x' would still be
// queued in front of the sentinel and the count in ExpectAnsweredBy would be too high.
TEST(PressAnyKeyText, ShowsTwoRedLinesAndDropsKeysTypedBefore) {
  Rig r(false);
  r.Fe.Key('q', ScriptedFrontend::When::Now).Key('w', ScriptedFrontend::When::Now);
  kKey.Script(r.Fe);
  PressAnyKeyText(*r.P, "No .RLE file found");
  ExpectAnsweredBy(r, "typed ahead");
  EXPECT_EQ(r.Fe.Beeps, 1);
  EXPECT_GE(r.Fe.PausedMs, 100u);

  const TextScreen& s = r.M->Screen;
  struct Line {
    int Row;
    std::string Text;
  } lines[] = {{19, "No .RLE file found"}, {20, " Press any key to continue "}};
  for (const Line& l : lines) {
    std::string row = s.RowText(l.Row);
    std::size_t at = row.find(l.Text);
    ASSERT_NE(at, std::string::npos) << row;
    // The offset counts from 0. The first text has 18 characters, so its middle is at + 9 and it
    // may start at offset 30, 31 or 32. The tolerance of one column leaves room for odd lengths.
    EXPECT_NEAR(static_cast<double>(at) + l.Text.size() / 2.0, 40.0, 1.0) << "centred: " << row;
    // Get counts columns from 1 while find counts from 0, hence the + 1 on the column.
    for (std::size_t i = 0; i < l.Text.size(); ++i)
      EXPECT_EQ(s.Get(static_cast<int>(at + i) + 1, l.Row).Attr, 0x04) << "red on black, row " << l.Row;
  }
}

TEST(PressAnyKeyText, AnyKeyButtonOrMouseMotionAnswers) {
  for (const Answer& a : {kKey, kLeft, kRight, kMotion}) {
    Rig r(false);
    a.Script(r.Fe);
    PressAnyKeyText(*r.P, "Message");
    ExpectAnsweredBy(r, a.Name);
  }
}

TEST(PressAnyKeyGraphic, KeysAndButtonsAnswerButMouseMotionDoesNot) {
  // If either movement answered, 'x' would stay queued before the sentinel and the pending count
  // would give it away.
  const Answer motionThenKey{"motion, then a key",
                             [](ScriptedFrontend& f) { f.MoveMouse(0, 24).MoveMouse(40, 0).Key('x').Key(Sentinel); }};
  const Answer typedAhead{"typed ahead, then a key", [](ScriptedFrontend& f) {
                            f.Key('q', ScriptedFrontend::When::Now).Key('x').Key(Sentinel);
                          }};
  for (const Answer& a : {kKey, kLeft, kRight, motionThenKey, typedAhead}) {
    Rig r(true);
    a.Script(r.Fe);
    PressAnyKeyGraphic(*r.P, "");
    ExpectAnsweredBy(r, a.Name);
    // The whole framebuffer is compared, so the title and frame that StartGraphics drew must be
    // gone as well.
    for (uint8_t p : r.M->Gfx.Pixels()) ASSERT_EQ(p, 0) << a.Name << ": the screen is cleared afterwards";
  }
}

TEST(PressAnyKeyGraphic, FooterShowsTheMessageAndThePrompt) {
  struct Case {
    std::string Message, Footer;
  } cases[] = {
      {"Checksum error - ", "Checksum error -  Press any key ... "},
      {"", " Press any key ... "},
  };
  for (const Case& c : cases) {
    Rig r(true);
    r.Fe.Key('x');
    PressAnyKeyGraphic(*r.P, c.Message);
    EXPECT_EQ(r.Fe.Beeps, 1);
    ASSERT_TRUE(r.Fe.SeenWaiting);
    const auto& fb = *r.Fe.SeenWaiting;
    const int n = static_cast<int>(c.Footer.size());
    // Each character is 8 pixels wide. With an empty message the footer has 19 characters, 152
    // pixels, so it starts at 319 - 76 = 243 and ends at 394.
    const int x0 = 319 - 8 * n / 2;
    // The scan covers the inside of the footer strip and leaves out its border lines. Pixels
    // around the text must be black, so stray drawing fails too.
    for (int y = 468; y <= 478; ++y) {
      for (int x = 1; x <= 638; ++x) {
        uint8_t want = 0;
        int row = y - 469;
        // Row 0 of the glyph lies on y 469, and bit 0x80 is its leftmost pixel. For x = x0 + 9
        // this picks character 1 and mask 0x40.
        if (x >= x0 && x < x0 + 8 * n && row >= 0 && row < 8 &&
            (Glyph8x8(static_cast<uint8_t>(c.Footer[(x - x0) / 8]))[row] & (0x80 >> ((x - x0) % 8))))
          want = 15;
        ASSERT_EQ(fb[y * Graphics::Width + x], want) << '"' << c.Footer << "\" at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace px
