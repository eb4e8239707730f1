// The graphics probe as a pure function of what the terminal answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/frontend/terminal/picture_output.h"

namespace px {
namespace {

const std::string KittyOk = "\x1b_Gi=31;OK\x1b\\";
// The separate parameter 4 is what the cases below expect to give Sixel.
const std::string XtermDa = "\x1b[?63;1;2;4;6;9;15;22c";  // xterm -ti vt340: sixel
const std::string TmuxDa = "\x1b[?1;2c";                   // tmux answers itself
// The parameter after 62 is empty, and the probe must still take this as a complete answer.
const std::string KittyDa = "\x1b[?62;c";

struct Outcome {
  PictureKind Kind = PictureKind::None;
  // Tells an answer that settled the probe from one that Finish had to settle for lack of more
  // input.
  bool DoneBeforeFinish = false;
  // Bytes the probe did not take as answers, in the order they arrived.
  std::string Passthrough;
};

// Feeds the reads one by one, then finishes, as the front-end does.
Outcome Probe(const std::vector<std::string>& reads) {
  GraphicsProbe probe;
  Outcome o;
  for (const std::string& r : reads) probe.Feed(r, o.Passthrough);
  // Must be read before Finish, since Finish itself makes Done true.
  o.DoneBeforeFinish = probe.Done();
  probe.Finish(o.Passthrough);
  o.Kind = probe.Result();
  return o;
}

TEST(GraphicsProbe, AsksTheKittyQueryThenTheDeviceAttributes) {
  GraphicsProbe probe;
  // The attributes request comes last because its answer ends the probe: a terminal that ignores
  // the kitty query but answers this one is settled without running into the timeout.
  EXPECT_EQ(probe.Query(), "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c");
  EXPECT_FALSE(probe.Done());
  EXPECT_GT(probe.TimeoutMs(), 0);
}

TEST(GraphicsProbe, DecidesFromTheAnswers) {
  struct Case {
    const char* Name;
    std::vector<std::string> Reads;
    PictureKind Kind;
    bool Done;
  };
  // Parameters are compared whole: "64;14;44" holds the numbers 64, 14 and 44, so no 4 and no
  // Sixel. A kitty OK counts only for image 31, the id in the query, and an error answer leaves
  // the choice to the attributes. Without attributes the probe is not done, but Finish still keeps
  // a kitty OK that was seen.
  const std::vector<Case> cases = {
      {"kitty answer, then attributes", {KittyOk + KittyDa}, PictureKind::Kitty, true},
      {"kitty answer ended by BEL", {"\x1b_Gi=31;OK\a" + KittyDa}, PictureKind::Kitty, true},
      {"attributes with 4", {XtermDa}, PictureKind::Sixel, true},
      {"4 as the only attribute", {"\x1b[?4c"}, PictureKind::Sixel, true},
      {"attributes without 4", {TmuxDa}, PictureKind::None, true},
      {"14 and 44 are not 4", {"\x1b[?64;14;44c"}, PictureKind::None, true},
      {"kitty error answer", {"\x1b_Gi=31;EINVAL:bad\x1b\\" + XtermDa}, PictureKind::Sixel, true},
      {"OK for another image", {"\x1b_Gi=7;OK\x1b\\" + TmuxDa}, PictureKind::None, true},
      {"no answer at all", {}, PictureKind::None, false},
      {"kitty answer but no attributes in time", {KittyOk}, PictureKind::Kitty, false},
      {"split at every byte boundary of both answers",
       {"\x1b", "_", "G", "i=3", "1;O", "K\x1b", "\\\x1b", "[", "?6", "2;", "c"},
       PictureKind::Kitty,
       true},
      {"split inside the attributes", {"\x1b[?63;1;", "2;4;6c"}, PictureKind::Sixel, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Outcome o = Probe(c.Reads);
    EXPECT_EQ(o.Kind, c.Kind);
    EXPECT_EQ(o.DoneBeforeFinish, c.Done);
    EXPECT_EQ(o.Passthrough, "") << "an answer leaked into the keys";
  }
}

TEST(GraphicsProbe, KeysTypedDuringTheProbeStayKeys) {
  struct Case {
    const char* Name;
    std::vector<std::string> Reads;
    PictureKind Kind;
    std::string Keys;
  };
  // Starts with the same ESC [ as the attributes answer, so after those two bytes the probe cannot
  // yet tell a key from an answer.
  const std::string up = "\x1b[A";
  const std::string mouse = "\x1b[<0;10;5M";
  // For "a", KittyOk, "b", KittyDa, "d" the two answers are cut out and "abd" remains. An Esc
  // followed by a whole answer has to be let go as a key when the second ESC arrives, without
  // spoiling the answer that this ESC begins.
  const std::vector<Case> cases = {
      {"letter before the answers", {"c" + KittyOk + KittyDa}, PictureKind::Kitty, "c"},
      {"letters between and after", {"a" + KittyOk + "b" + KittyDa + "d"}, PictureKind::Kitty,
       "abd"},
      {"arrow key split from its tail", {"\x1b[", "A" + XtermDa}, PictureKind::Sixel, up},
      {"mouse report before the attributes", {mouse + TmuxDa}, PictureKind::None, mouse},
      {"Esc key right before an answer", {"\x1b" + XtermDa}, PictureKind::Sixel, "\x1b"},
      {"Esc key alone at the end, no answer", {"\x1b"}, PictureKind::None, "\x1b"},
      {"Alt+_ is not a kitty answer", {"\x1b_x" + TmuxDa}, PictureKind::None, "\x1b_x"},
      {"bytes after the attributes pass", {XtermDa + "\x1b[B"}, PictureKind::Sixel, "\x1b[B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Outcome o = Probe(c.Reads);
    EXPECT_EQ(o.Kind, c.Kind);
    EXPECT_EQ(o.Passthrough, c.Keys);
  }
}

TEST(GraphicsProbe, AnySplitOfTheReadsGivesTheSameOutcome) {
  // Keys around and between both answers; cut into two reads at every
  // position, and fed byte by byte.
  const std::string stream = "k" + KittyOk + "\x1b[<0;3;4M" + KittyDa;
  const std::string keys = "k\x1b[<0;3;4M";
  // The bounds include 0 and stream.size(), where one of the two reads is empty, so an empty Feed
  // must change nothing.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    Outcome o = Probe({stream.substr(0, cut), stream.substr(cut)});
    EXPECT_EQ(o.Kind, PictureKind::Kitty);
    EXPECT_TRUE(o.DoneBeforeFinish);
    EXPECT_EQ(o.Passthrough, keys);
  }
  std::vector<std::string> bytes;
  // Builds a string of one character c for each byte.
  for (char c : stream) bytes.emplace_back(1, c);
  Outcome o = Probe(bytes);
  EXPECT_EQ(o.Kind, PictureKind::Kitty);
  EXPECT_EQ(o.Passthrough, keys);
}

TEST(GraphicsProbe, HeldBytesComeBackOnFinishNotBefore) {
  GraphicsProbe probe;
  std::string keys;
  // The x cannot begin an answer and passes at once; ESC [ ? 6 could still grow into the
  // attributes answer.
  probe.Feed("x\x1b[?6", keys);
  EXPECT_EQ(keys, "x");  // the start of an answer is held
  probe.Finish(keys);
  // Finish appends the held bytes after those already passed, so the keys keep their order.
  EXPECT_EQ(keys, "x\x1b[?6");
  EXPECT_TRUE(probe.Done());
  EXPECT_EQ(probe.Result(), PictureKind::None);
}

TEST(GraphicsProbe, AnUnendedKittyAnswerIsGivenUpAndPassedOn) {
  // Garbage that starts like a kitty answer must not swallow the keys after it.
  std::string junk = "\x1b_G" + std::string(600, 'z');
  // The junk is 603 bytes with no terminator. The probe has to stop holding it at some length,
  // pass on every byte, and still recognise the attributes that follow in the same read.
  Outcome o = Probe({junk + XtermDa});
  EXPECT_EQ(o.Kind, PictureKind::Sixel);
  EXPECT_EQ(o.Passthrough, junk);
}

TEST(GraphicsProbe, ADumbTerminalIsNotAsked) {
  GraphicsProbe probe("dumb");
  EXPECT_EQ(probe.Query(), "");
  // With nothing asked there is nothing to wait for, so the probe is done before any Feed.
  EXPECT_TRUE(probe.Done());
  EXPECT_EQ(probe.Result(), PictureKind::None);
}

TEST(GraphicsProbe, TheLinuxConsoleAndGnuScreenAreAskedOnlyForAttributes) {
  // Both would show the kitty query as text; neither passes kitty pictures.
  for (const char* term : {"linux", "screen", "screen.xterm-256color"}) {
    SCOPED_TRACE(term);
    GraphicsProbe probe(term);
    EXPECT_EQ(probe.Query(), "\x1b[c");
    std::string keys;
    // The only parameter is 6, so the answer ends the probe without Sixel.
    probe.Feed("\x1b[?6c", keys);
    ASSERT_TRUE(probe.Done());
    EXPECT_EQ(probe.Result(), PictureKind::None);
    EXPECT_EQ(keys, "");
  }
  // tmux also says TERM=screen, but names itself; it gets the whole probe.
  EXPECT_EQ(GraphicsProbe("screen-256color", "tmux").Query(), GraphicsProbe().Query());
}

TEST(GraphicsProbe, HintsNeverOverruleTheAnswers) {
  // kitty's variables inherited into tmux: tmux answers, without kitty.
  GraphicsProbe probe("screen-256color", "tmux", true);
  std::string keys;
  // The attributes 1 and 2 include no 4, and no kitty OK came before them, so the result is None
  // despite the hint.
  probe.Feed(TmuxDa, keys);
  ASSERT_TRUE(probe.Done());
  EXPECT_EQ(probe.Result(), PictureKind::None);
}

TEST(GraphicsProbe, EnvironmentVariableDecidesOutright) {
  struct Case {
    const char* Value;
    bool Decides;
    PictureKind Kind;
  };
  // The last two rows do not decide and must leave the caller's value alone, which is why they
  // expect the Sixel that kind starts with. The "SIXEL" row shows that case does not matter.
  const std::vector<Case> cases = {
      {"kitty", true, PictureKind::Kitty}, {"sixel", true, PictureKind::Sixel},
      {"none", true, PictureKind::None},   {"SIXEL", true, PictureKind::Sixel},
      {"", false, PictureKind::Sixel},     {"vga", false, PictureKind::Sixel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    // The last argument makes setenv overwrite the value left by the previous row.
    setenv("PARALLAXOR_GRAPHICS", c.Value, 1);
    PictureKind kind = PictureKind::Sixel;
    EXPECT_EQ(PictureKindFromEnvironment(kind), c.Decides);
    EXPECT_EQ(kind, c.Kind);
  }
  // The environment belongs to the whole process, so a value left here would reach later tests.
  // The unset variable is then checked as a case of its own, apart from the empty one.
  unsetenv("PARALLAXOR_GRAPHICS");
  PictureKind kind = PictureKind::Kitty;
  EXPECT_FALSE(PictureKindFromEnvironment(kind));
}

}  // namespace
}  // namespace px
