// The .RLE reader: how runs, references and the lone last value fill depth
// lines, and how files outside the format end.
#include <gtest/gtest.h>

#include <functional>

#include "imaging_rig.h"

namespace px::test {
namespace {

// Builds small .RLE files in memory, decodes them and compares the depth lines handed over with
// lines worked out by hand. The table pairs a File function with an Expected function, and
// HandsOverTheExpectedLines runs each pair in its own rig, checking the line counter, the failure
// state and the closed file too. Separate tests cover what the table cannot: state kept between
// two files, the reference pictures, and keys pressed during decoding.
struct ReaderCase {
  const char* Name;
  std::function<std::string()> File;
  std::function<std::vector<DepthRow>()> Expected;
  bool Invert = false;
  bool Fails = false;
};

// The expected result for V = 2, where each depth line is handed over twice.
std::vector<DepthRow> Twice(const DepthRow& a, const DepthRow& b) { return {a, a, b, b}; }

// k = 128 reaches the first of 128 tokens, whose slot receives the new pair.
std::string OneHundredTwentyEightBack() {
  Body b;
  b.L(9, 3);
  for (int i = 1; i <= 127; ++i) b.L(i % 64, 0);
  // R(128) is the 129th token and repeats the first, (9, 3). So far that is 4 + 127 + 4 = 135
  // samples; the two zero runs add 222 + 155 = 377 to complete the 512.
  b.R(128).L(0, 221).L(0, 154);
  return RleFile("K128", 1, 1, b);
}
DepthRow OneHundredTwentyEightBackLine() {
  // Value-initialised to zero, which already is the expected depth from sample 135 on.
  DepthRow row{};
  int n = 0;
  for (int k = 0; k < 4; ++k) row[n++] = 9;
  for (int i = 1; i <= 127; ++i) row[n++] = static_cast<uint8_t>(i % 64);
  for (int k = 0; k < 4; ++k) row[n++] = 9;
  return row;  // the rest is depth 0
}

// A literal gives 4 samples at H = 1. With 127 literals and R(1), or with 128 literals, the 128
// tokens make exactly one line of 512, and the tail decides what the reader meets after it.
std::string BlockOf(int literals, const Body& tail) {
  Body b;
  for (int i = 0; i < literals; ++i) b.L(0, 3);
  b.Raw(tail.Bytes);
  return RleFile("Blocks", 1, 1, b);
}

// L(value, count) stands for (count + 1) x H samples: L(5, 3) at H = 128 gives 512. Inversion is
// 63 - value and is applied as a run is expanded: the 60 becomes 3, and R(1) gives 3 again because
// it copies the 60 as read; copying the inverted value would give 60. A failing case still lists
// the lines completed before the bad byte.
const ReaderCase ReaderCases[] = {
    {"LiteralRunsFillCountPlusOneTimesH",
     [] { return RleFile("Lit", 128, 1, Body().L(5, 3)); },
     [] { return std::vector<DepthRow>{Runs({{5, 512}})}; }},
    {"LiteralRunsWithHTwo", [] { return RleFile("Lit2", 2, 1, Body().L(7, 222).L(9, 32)); },
     [] { return std::vector<DepthRow>{Runs({{7, 446}, {9, 66}})}; }},
    {"RunCrossesALineEndAfterItsHandOvers",
     [] { return RleFile("Cross", 1, 2, Body().L(3, 199).L(4, 221).L(6, 199).L(8, 221).L(8, 179)); },
     [] { return Twice(Runs({{3, 200}, {4, 222}, {6, 90}}), Runs({{6, 110}, {8, 402}})); }},
    {"ReferencesRepeatEarlierTokensAndOtherReferences",
     [] {
       // Eight tokens of (15 + 1) x 8 = 128 samples make two lines: 1, 2, 2, 1 and 2, 2, 1, 0.
       return RleFile("Refs", 8, 1,
                      Body().L(1, 15).L(2, 15).R(1).R(3)  // t3 = t2, t4 = t1
                          .R(2).R(1).R(3).L(0, 15));      // t5 = t3 (a reference), t6 = t5, t7 = t4
     },
     [] {
       return std::vector<DepthRow>{Runs({{1, 128}, {2, 256}, {1, 128}}), Runs({{2, 256}, {1, 128}, {0, 128}})};
     }},
    {"ReferenceK128ReachesTheSlotItOverwrites", OneHundredTwentyEightBack,
     [] { return std::vector<DepthRow>{OneHundredTwentyEightBackLine()}; }},
    {"LoneLastValueReadsZeroPastRingPosition255",
     [] {
       // The 66 single runs give 264 samples at H = 4 and L(5, 60) gives 244, together 508. The
       // run (0, 0) read for the lone value supplies the last 4.
       Body b;
       for (int i = 0; i < 66; ++i) b.L(5, 0);
       b.L(5, 60).Raw("\"\r\n");  // ring position 134 + 2 x 62 = 258: the run (0, 0)
       return RleFile("Lone", 4, 1, b);
     },
     [] { return std::vector<DepthRow>{Runs({{5, 508}, {0, 4}})}; }},
    {"ChecksumAtTheEndOfAFullBlockThenALineEnd",
     [] { return BlockOf(127, Body().R(1).Raw("\"\r\n")); },
     [] { return std::vector<DepthRow>{Runs({{0, 512}})}; }},
    {"InvertedDepthAtExpansionReferencesCopyAsRead",
     [] { return RleFile("Inv", 128, 1, Body().L(0, 1).L(60, 0).R(1)); },
     [] { return std::vector<DepthRow>{Runs({{63, 256}, {3, 256}})}; }, true},
    {"TitleLongerThan255ThenTheHeader",
     [] { return RleFile(std::string(300, 'x'), 128, 1, Body().L(4, 3)); },
     [] { return std::vector<DepthRow>{Runs({{4, 512}})}; }},
    {"TitleFirstByteBelow32AndLeadIn",
     [] { return "\r\n\x01" + RleFile("\x14T i t l e", 128, 1, Body().L(4, 3)); },
     [] { return std::vector<DepthRow>{Runs({{4, 512}})}; }},

    // Files outside the format stop where they go wrong.
    {"EmptyFile", [] { return std::string(); }, [] { return std::vector<DepthRow>{}; }, false, true},
    {"EndsInsideTheTitle", [] { return std::string("\r\nTitle"); }, [] { return std::vector<DepthRow>{}; },
     false, true},
    {"EndsAfterTheFirstRepeatByte", [] { return std::string("T\r\n\""); },
     [] { return std::vector<DepthRow>{}; }, false, true},
    {"RepeatByteBelow33", [] { return std::string("T\r\n \"!$"); }, [] { return std::vector<DepthRow>{}; },
     false, true},
    {"ControlByteWhereTheRepeatBytesBelong", [] { return std::string("T\r\n\x10\"\"!$"); },
     [] { return std::vector<DepthRow>{}; }, false, true},
    {"HThatDoesNotDivide512", [] { return RleFile("H3", 3, 1, Body().L(1, 221)); },
     [] { return std::vector<DepthRow>{}; }, false, true},
    {"HZero", [] { return RleFile("H0", 0, 1, Body().L(1, 221)); }, [] { return std::vector<DepthRow>{}; },
     false, true},
    {"VZero", [] { return RleFile("V0", 128, 0, Body().L(1, 3).L(1, 3)); },
     [] { return std::vector<DepthRow>{}; }, false, true},
    {"TokenByteAbove224", [] { return RleFile("Big", 128, 1, Body().L(5, 3).Raw("\xE1").L(6, 3)); },
     [] { return std::vector<DepthRow>{Runs({{5, 512}})}; }, false, true},
    {"EmptyBody", [] { return RleFile("None", 1, 1, Body().Raw("  \r\n")); },
     [] { return std::vector<DepthRow>{}; }, false, true},
    {"BlanksAfterABlockEndingWithACount", [] { return BlockOf(128, Body().Raw("\r\n  ")); },
     [] { return std::vector<DepthRow>{Runs({{0, 512}})}; }, false, true},
};

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, HandsOverTheExpectedLines) {
  const ReaderCase& c = GetParam();
  ImagingRig rig;
  // Has to be set before Decode, which expands the runs.
  rig.P.App.InvertDepth = c.Invert;
  rig.Put("CASE.RLE", c.File());
  rig.Decode("CASE.RLE");
  const std::vector<DepthRow> expected = c.Expected();
  // Stops the test on a different count, since the loop below indexes both lists.
  ASSERT_EQ(rig.HandOvers.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rig.HandOvers[i], expected[i]) << "hand-over " << i;
  EXPECT_EQ(rig.P.Reader.LineCounter, static_cast<int16_t>(expected.size()));
  EXPECT_EQ(rig.P.Reader.Failure, c.Fails ? ReadFailure::Format : ReadFailure::None);
  if (c.Fails) {
    EXPECT_EQ(rig.P.App.MessageText, "File format error - ");
  }
  // Checked for failing files as well as good ones.
  EXPECT_EQ(rig.P.Reader.File, nullptr) << "the file is closed";
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderTable, ::testing::ValuesIn(ReaderCases),
                         [](const auto& tp) { return std::string(tp.param.Name); });

TEST(Reader, RingIsKeptFromTheFileBeforeAndTheLoneLastValueReadsIt) {
  ImagingRig rig;
  // Only 1 + 1 + 128 = 130 samples, too few for a line, so nothing is handed over; the three pairs
  // still fill ring positions 0 to 5.
  rig.Put("A.RLE", RleFile("A", 1, 1, Body().L(1, 0).L(2, 0).L(9, 127)));
  rig.Decode("A.RLE");
  EXPECT_TRUE(rig.HandOvers.empty());
  // "_" (value 62) after one token reads ring position 2 + 2 = 4: the third
  // pair of the file before, (9, 127), which fills a whole line at H = 4.
  rig.Put("B.RLE", RleFile("B", 4, 1, Body().L(7, 127).Raw("_\r\n")));
  // The same rig must decode both files, or the ring would not hold the pair from the first. L(7,
  // 127) fills line one with 128 x 4 samples and overwrites only positions 0 and 1.
  rig.Decode("B.RLE");
  ASSERT_EQ(rig.HandOvers.size(), 2u);
  EXPECT_EQ(rig.HandOvers[0], Runs({{7, 512}}));
  EXPECT_EQ(rig.HandOvers[1], Runs({{9, 512}}));
  EXPECT_FALSE(rig.P.Reader.Failed());
}

// The reference pictures decode to their recorded depth samples.
TEST(Reader, ReferencePicturesGiveTheirDepthSamples) {
  for (const char* name : {"W01SPHER", "W05LETTR", "W08PYRAM"}) {
    SCOPED_TRACE(name);
    ImagingRig rig;
    rig.PutFixture(std::string(name) + ".RLE");
    rig.Decode(std::string(name) + ".RLE");
    const std::string pgm = ReadHostFile(FixturePath(std::string(name) + ".depth.pgm"));
    const std::string header = "P5\n512 512\n63\n";
    // Fixes the layout that the offsets below depend on: one byte per sample, 512 to a row,
    // straight after the header.
    ASSERT_EQ(pgm.substr(0, header.size()), header);
    ASSERT_EQ(rig.HandOvers.size(), 512u);
    for (std::size_t row = 0; row < 512; ++row) {
      const std::string want = pgm.substr(header.size() + row * 512, 512);
      ASSERT_EQ(std::string(rig.HandOvers[row].begin(), rig.HandOvers[row].end()), want) << "row " << row;
    }
    EXPECT_FALSE(rig.P.Reader.Failed());
    EXPECT_EQ(rig.P.Reader.LineCounter, 512);
  }
}

TEST(Reader, EscDuringAViewStopsAfterTheCurrentTokenOtherKeysStayInLastKey) {
  ImagingRig rig;
  Body b;
  for (int i = 0; i < 40; ++i) b.L(i % 64, 127);  // 128 entries: a line every 4 tokens
  rig.Put("ESC.RLE", RleFile("Esc", 4, 1, b));
  // The x arrives first and must not stop the decoding; the Esc follows a few polls later.
  rig.Fe.Key('x', ScriptedFrontend::When::AfterPolls, 2).Key(27, ScriptedFrontend::When::AfterPolls, 5);
  rig.Decode("ESC.RLE");
  // Each token gives (127 + 1) x 4 = 512 samples, so the whole file would hand over 40 lines;
  // fewer than 10 shows the early stop. Stopping this way does not count as a failure.
  EXPECT_LT(rig.HandOvers.size(), 10u);
  EXPECT_GT(rig.HandOvers.size(), 0u);
  EXPECT_TRUE(rig.P.Reader.StopRequested);
  EXPECT_FALSE(rig.P.Reader.Failed());
  // Both keys have been read, and the later one has replaced the x.
  EXPECT_EQ(rig.P.Input.LastKey, 27);
  EXPECT_TRUE(rig.Fe.Empty());
}

TEST(Reader, KeysAreNotReadWhileWritingPostScript) {
  ImagingRig rig;
  rig.Put("KEY.RLE", RleFile("Keys", 128, 1, Body().L(1, 3).L(2, 3).L(3, 3)));
  // The Esc is waiting before decoding starts, so a single poll would find it.
  rig.Fe.Key(27, ScriptedFrontend::When::Now);
  rig.Decode("KEY.RLE", Command::WritePostScript);
  // All three lines arrive, one per token of 4 x 128 samples: the waiting Esc has stopped nothing.
  EXPECT_EQ(rig.HandOvers.size(), 3u);
  EXPECT_TRUE(rig.Exists("KEY.ps"));
  EXPECT_TRUE(rig.M.KeyPressed()) << "the Esc is still waiting";
}

}  // namespace
}  // namespace px::test
