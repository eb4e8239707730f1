// Words and models through the command, as a user gives them: the picture
// made from them hides the depth they were drawn as (recovered by the check
// that shares no code with the generator), the depth tools change the depth
// as worked out by hand, and every refusal is one line with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "image_input/grey_image.h"
#include "command_result.h"
#include "parallaxor-stereogram/stereogram_run.h"
#include "stereo/picture_check.h"
#include "support/temp_dir.h"

namespace px::stereogram_tool::test {
namespace {

using stereo::test::Depth;
using stereo::test::Dots;
using stereo::test::View;

// The samples of a binary PGM as dots (0 black, 1 white).
Dots ReadPgmDots(const std::string& path) {
  // Binary mode matters: the samples are raw bytes, which text mode could alter on some platforms.
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  Dots d;
  f >> magic >> d.Width >> d.Height >> maxval;
  // Reading maxval stops right behind its last digit, so the one whitespace byte that ends the
  // header is still waiting. Left there, it would become the first dot and shift the whole picture
  // by one.
  f.get();
  // A byte of 128 or more counts as white. At the end of the file get() gives -1, so samples
  // missing from a short file become black dots.
  for (int i = 0; i < d.Width * d.Height; ++i) d.V.push_back(f.get() > 127 ? 1 : 0);
  return d;
}

Depth ReadDepth(const std::string& path) {
  image::GreyImage g;
  std::string error;
  // This failure is recorded but does not stop the test, and whatever g holds is still returned.
  // That is why callers check the size before they index the samples.
  EXPECT_TRUE(image::ReadGreyImage(path, g, error)) << error;
  Depth d{g.Width, g.Height, {}};
  for (std::size_t i = 0; i < g.Level.size(); ++i) d.Z.push_back(g.At(i));
  return d;
}

TEST(SceneInputs, WordsAndModelsHideTheDepthTheyAreDrawnAs) {
  const std::string knot = std::string(PX_SAMPLES) + "/KNOT.stl";
  const std::string pawn = std::string(PX_SAMPLES) + "/PAWN.obj";
  const std::vector<std::vector<std::string>> cases = {
      {"--text", "HELLO\\nWORLD", "--bevel", "6"},
      {"--text", "Abc", "--font", "DejaVu Serif Bold"},
      {knot, "--view", "20,30"},
      {pawn, "--perspective", "40", "--model-depth", "0.7"},
  };
  for (const auto& input : cases) {
    SCOPED_TRACE(input[1]);
    px::test::TempDir dir;
    std::vector<std::string> args = input;
    for (const std::string& a : {std::string("-o"), dir / "pic.pgm", std::string("--save-depth"), dir / "depth.png",
                                 std::string("--size"), std::string("600x300"), std::string("--dpi"),
                                 std::string("50"), std::string("--seed"), std::string("4")})
      args.push_back(a);
    const Result r = Command(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const Depth depth = ReadDepth(dir / "depth.png");
    // The size is settled first because the share below divides by the number of samples, here 600
    // * 300 = 180000.
    ASSERT_EQ(depth.Width, 600);
    ASSERT_EQ(depth.Height, 300);
    double drawn = 0;
    // Each comparison adds 1 or 0, so more than 9000 of the 180000 samples must lie above 0.05. An
    // empty scene would otherwise pass as a flat depth.
    for (float z : depth.Z) drawn += z > 0.05f;
    EXPECT_GT(drawn / depth.Z.size(), 0.05) << "hardly anything stands out of the far plane";
    View v;
    // Must match the --dpi given to the command above, as the check works from this view and not
    // from the command's settings.
    v.Dpi = 50;
    long interior = 0;
    // The share is compared with the saved depth, so picture and depth must come from the same
    // run. The count returned beside it has to pass 1000 too, which keeps a high share from
    // resting on a few points.
    EXPECT_GE(stereo::test::RecoveredShare(ReadPgmDots(dir / "pic.pgm"), depth, v, &interior), 0.99);
    EXPECT_GT(interior, 1000);
  }
}

TEST(SceneInputs, SummaryNamesTheFontReallyUsed) {
  px::test::TempDir dir;
  const Result r = Command({"--text", "Hi", "--font", "No Such Family Bold", "-o", dir / "hi.png", "--seed", "1"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  // Finding the phrase first shows that the summary was printed; without it, the absence of the
  // requested family below would prove nothing.
  EXPECT_NE(r.Out.find("from words in "), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("No Such Family"), std::string::npos) << r.Out;
}

TEST(SceneInputs, DepthToolsAsWorkedOutByHand) {
  // A 4 x 1 map of 0, 1/3, 2/3, 1 (16-bit PGM); --levels 0:0.5 stretches the
  // lower half: 0, 2/3, 1, 1.
  px::test::TempDir dir;
  {
    // The inner block closes the stream, which flushes the file before the command opens it.
    std::ofstream f(dir / "ramp.pgm", std::ios::binary);
    f << "P5\n4 1\n65535\n";
    // 16-bit PGM samples are stored high byte first: 21845 is 0x5555, a third of 65535, and goes
    // out as 0x55 0x55.
    for (unsigned v : {0u, 21845u, 43690u, 65535u}) f.put(static_cast<char>(v >> 8)).put(static_cast<char>(v & 255));
  }
  Result r = Command({dir / "ramp.pgm", "--levels", "0:0.5", "--save-depth", dir / "levelled.png"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The two names are the input ramp.pgm and levelled.png.
  EXPECT_EQ(dir.Names().size(), 2u) << "only the depth is written without -o";
  Depth d = ReadDepth(dir / "levelled.png");
  ASSERT_EQ(d.Z.size(), 4u);
  // Dividing by the upper limit 0.5 takes 1/3 to 2/3, while 2/3 would become 4/3 and is held at 1.
  const float want[] = {0.0f, 2.0f / 3, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(d.Z[i], want[i], 1e-4) << i;

  // A blur keeps a flat map flat and softens a step symmetrically.
  {
    std::ofstream f(dir / "step.pgm", std::ios::binary);
    f << "P5\n8 1\n255\n";
    // Samples 0 to 3 are black and 4 to 7 white, so the step lies between 3 and 4, the pair
    // examined below.
    for (int x = 0; x < 8; ++x) f.put(static_cast<char>(x < 4 ? 0 : 255));
  }
  r = Command({dir / "step.pgm", "--blur", "3", "--size", "8x1", "--save-depth", dir / "soft.png"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  d = ReadDepth(dir / "soft.png");
  // Unblurred, these two samples would be 0 and 1; each must have moved by more than 0.05 towards
  // the other.
  EXPECT_GT(d.Z[3], 0.05f);
  EXPECT_LT(d.Z[4], 0.95f);
  // Equal shifts on both sides of the step cancel in the sum: 0.4 and 0.6, for example, still make
  // 1.
  EXPECT_NEAR(d.Z[3] + d.Z[4], 1.0f, 1e-3);
}

TEST(SceneInputs, RefusalsAreOneLineAndWriteNothing) {
  px::test::TempDir dir;
  {
    // A binary STL whose header promises 1000 triangles and holds one.
    std::ofstream f(dir / "cut.stl", std::ios::binary);
    // A binary STL is an 80-byte header, a 4-byte count and 50 bytes per triangle. This one has
    // 134 bytes where 1000 triangles need 50084.
    f << std::string(80, ' ');
    const uint32_t n = 1000;
    f.write(reinterpret_cast<const char*>(&n), 4);
    f << std::string(50, '\0');
  }
  std::ofstream(dir / "flat.pgm", std::ios::binary) << "P5\n2 2\n255\n" << std::string(4, '\0');
  // Taken once both input files exist, so any name that differs later was added or removed by a
  // refused command.
  const std::vector<std::string> before = dir.Names();
  struct Case {
    std::vector<std::string> Args;
    const char* Message;
  };
  // Message is only a part of the expected line, so the wording around it may change freely.
  const Case cases[] = {
      {{"--text", "", "-o", dir / "o.png"}, "no text to draw"},
      {{"--text", "A", dir / "flat.pgm", "-o", dir / "o.png"}, "not both"},
      {{"--font", "DejaVu Sans", dir / "flat.pgm", "-o", dir / "o.png"}, "--font is the font of --text"},
      {{dir / "flat.pgm", "--view", "10,10", "-o", dir / "o.png"}, "are for a 3D model"},
      {{dir / "flat.pgm", "--view", "10", "-o", dir / "o.png"}, "view '10'"},
      {{dir / "cut.stl", "-o", dir / "o.png"}, "cut.stl"},
      {{dir / "flat.pgm", "--levels", "0.7:0.2", "-o", dir / "o.png"}, "levels '0.7:0.2'"},
      {{"--text", "A", "--save-depth", "-", "-o", "-"}, "cannot both go to standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    const Result r = Command(c.Args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    // Exactly one line break: a second message or a usage text after the refusal would fail here.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(dir.Names(), before);
  }
}

}  // namespace
}  // namespace px::stereogram_tool::test
