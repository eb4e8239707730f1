// Animations through the command, as a user makes them: every container read
// back by other code (frames, size, timing, loop, and each frame's own depth
// recovered from its dots), stable dots against --shimmer, frames of other
// sizes fitted, a turning model's fixed scale, and every refusal one line
// with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "animation/animation_fixture.h"
#include "parallaxor-stereogram/animation_module.h"
#include "parallaxor-stereogram/command_line.h"
#include "command_result.h"
#include "parallaxor-stereogram/stereogram_run.h"
#include "parallaxor-stereogram/turntable_frames.h"
#include "support/temp_dir.h"

namespace px::stereogram_tool::test {
namespace {

using animation::test::ChangedShareOfStillRows;
using animation::test::Scenes;
using stereo::test::Depth;
using stereo::test::Dots;
using stereo::test::RecoveredShare;
using stereo::test::View;

// The expected texts and timings below spell these values out as numbers (600 x 200 dots, 4
// frames, 333 ms for 4 frames at 12 a second), so a change here has to be carried into them.
constexpr int W = 600, H = 200, Frames = 4;

// The view the depth is recovered with: its Dpi has to agree with the --dpi 100 given to the
// commands whose frames are measured.
View TestView() {
  View v;
  v.Dpi = 100;
  return v;
}

// A depth frame as an 8-bit binary PGM.
void WritePgm(const std::string& path, const Depth& d) {
  std::ofstream f(path, std::ios::binary);
  f << "P5\n" << d.Width << " " << d.Height << "\n255\n";
  // Depths run from 0 to 1 and round to the nearest grey, so 0.5 (127.5) becomes 128. Nothing
  // clamps them: a depth above 1 would wrap round to a dark grey.
  for (float z : d.Z) f.put(static_cast<char>(std::lround(z * 255)));
}

// The scenes written as d00.pgm, d01.pgm, ...
std::vector<Depth> WriteScenes(const px::test::TempDir& dir, int count) {
  // The depths are returned as computed, before the rounding to 8 bits, and serve as the truth
  // that the finished frames are measured against.
  const std::vector<Depth> scenes = Scenes(W, H, count);
  for (int i = 0; i < count; ++i) {
    char name[16];
    // Two digits with leading zeros match the d%02d.pgm pattern that some of the tests give the
    // command as its input.
    std::snprintf(name, sizeof name, "d%02d.pgm", i);
    WritePgm(dir / name, scenes[static_cast<std::size_t>(i)]);
  }
  return scenes;
}

std::vector<uint8_t> Bytes(const std::string& path) {
  const std::string s = px::test::ReadHostFile(path);
  return {s.begin(), s.end()};
}

TEST(AnimationCommand, EveryContainerHoldsTheFramesTimingLoopAndEachFramesDepth) {
  const View v = TestView();
  struct Case {
    const char* Output;
    double MinShare;  // of each frame's depth recovered
  };
  // The two video files are held to a lower share than the others. The last name is itself a
  // pattern, which gives one PNG file a frame.
  for (const Case& c : {Case{"a.gif", 0.99}, Case{"a.png", 0.99}, Case{"a.webp", 0.99}, Case{"a.webm", 0.95},
                        Case{"a.mp4", 0.95}, Case{"f%03d.png", 0.99}}) {
    SCOPED_TRACE(c.Output);
    // Each case gets a folder of its own, so the numbered PNG case can compare the complete list
    // of names.
    px::test::TempDir dir;
    const std::vector<Depth> scenes = WriteScenes(dir, Frames);
    const std::string output = dir / c.Output;
    const Result r = Command({dir / "d%02d.pgm", "-o", output, "--dpi", "100", "--loop", "3", "--seed", "5"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("4 frames of 600 x 200 dots at 100 DPI"), std::string::npos) << r.Out;
    // The summary speaks of sizes when the frames came in different ones; here all four are alike.
    EXPECT_EQ(r.Out.find("sizes"), std::string::npos) << r.Out;
    const std::string kind = c.Output;
    std::vector<Dots> frames;
    std::string error;
    if (kind == "a.gif") {
      std::vector<int> delays;
      int loop = 0;
      frames = animation::test::ReadGif(Bytes(output), &delays, &loop);
      // A GIF stores the repeats after the first play, so three plays are a 2 here, while the PNG
      // and WebP files below give 3.
      EXPECT_EQ(loop, 2) << "repeats after the first play";
      int total = 0;
      for (int d : delays) total += d;
      EXPECT_EQ(delays.size(), std::size_t{Frames});
      // 4 / 12 s is 33.3 centiseconds, and a GIF delay is a whole number of them. Rounding each
      // frame's 8.33 on its own would add up to 32, so the sum shows that the remainder is carried
      // from frame to frame.
      EXPECT_EQ(total, 33) << "centiseconds of 4 frames at 12 a second";
    } else if (kind == "a.png") {
      const animation::test::PngAnimation a = animation::test::ReadPngChunks(Bytes(output));
      EXPECT_EQ(a.Frames, Frames);
      EXPECT_EQ(a.Plays, 3);
      double total = 0;
      for (double d : a.DelaysMs) total += d;
      // As with the GIF, the sum is what counts: 333.3 ms gives 333, where four delays of 83 would
      // give only 332.
      EXPECT_EQ(total, 333);
      frames = animation::test::ReadWithSource(output, error);
    } else if (kind == "a.webp") {
      std::vector<int> stamps;
      int loop = -1;
      frames = animation::test::ReadWebP(Bytes(output), &stamps, &loop);
      EXPECT_EQ(loop, 3);
      ASSERT_EQ(stamps.size(), std::size_t{Frames});
      // A stamp is the time at which its frame ends: the last one is near 333 ms, where that
      // frame's start would be 250.
      EXPECT_NEAR(stamps.back(), 333, 1);
    } else if (kind == "f%03d.png") {
      // Inputs and outputs together, so a leftover working file would fail this too. The output
      // numbers start at 000.
      EXPECT_EQ(dir.Names(), (std::vector<std::string>{"d00.pgm", "d01.pgm", "d02.pgm", "d03.pgm", "f000.png",
                                                       "f001.png", "f002.png", "f003.png"}));
      frames = animation::test::ReadWithSource(output, error);
    } else {
      // With -count_frames ffprobe decodes the stream and counts what it gets, rather than
      // trusting a count in the container.
      const std::string probe = animation::test::RunCommand(
          "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
          "stream=width,height,avg_frame_rate,nb_read_frames -of default=nw=1 '" + output + "'");
      EXPECT_NE(probe.find("width=600\nheight=200\navg_frame_rate=12/1\nnb_read_frames=4\n"), std::string::npos)
          << probe;
      frames = animation::test::ReadWithSource(output, error);
    }
    // Stops here when a reader came back with too few frames, since the loop below indexes all
    // four.
    ASSERT_EQ(frames.size(), std::size_t{Frames}) << error;
    for (int i = 0; i < Frames; ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      ASSERT_EQ(frames[static_cast<std::size_t>(i)].Width, W);
      ASSERT_EQ(frames[static_cast<std::size_t>(i)].Height, H);
      // Frame i is measured against scene i, so the order of the frames is tested along with their
      // depth.
      EXPECT_GE(RecoveredShare(frames[static_cast<std::size_t>(i)], scenes[static_cast<std::size_t>(i)], v), c.MinShare);
    }
  }
}

TEST(AnimationCommand, DotsStayWhereNothingMovesUnlessTheyShimmer) {
  px::test::TempDir dir;
  const std::vector<Depth> scenes = WriteScenes(dir, 3);
  // Both runs use the same scenes and the same output name; the first run's frames are read before
  // the second writes over them.
  for (bool shimmer : {false, true}) {
    SCOPED_TRACE(shimmer ? "shimmer" : "stable");
    std::vector<std::string> args = {dir / "d00.pgm", dir / "d01.pgm", dir / "d02.pgm", "-o", dir / "a.gif",
                                     "--dpi", "100", "--quiet"};
    if (shimmer) args.push_back("--shimmer");
    const Result r = Command(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "");
    const std::vector<Dots> frames = animation::test::ReadGif(Bytes(dir / "a.gif"), nullptr, nullptr);
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 2; ++i) {
      int still = 0;
      const double changed = ChangedShareOfStillRows(frames[i], frames[i + 1], scenes[i], scenes[i + 1], &still);
      // Guards against an empty comparison: more than 66 of the 200 rows must be still, or the
      // share of changed dots would say little.
      ASSERT_GT(still, H / 3);
      // Without --shimmer a single changed dot in a still row fails the test; with it at least two
      // dots in five must differ.
      if (shimmer)
        EXPECT_GE(changed, 0.40);
      else
        EXPECT_EQ(changed, 0.0);
    }
  }
}

// A frame drawn at half the size is fitted to the picture as a still depth
// image would be, and the summary says the sizes differed.
TEST(AnimationCommand, FramesOfAnotherSizeAreFittedAndTheSummarySaysSo) {
  px::test::TempDir dir;
  const std::vector<Depth> scenes = WriteScenes(dir, 3);
  // Replaces the second file with the same scene at 300 x 100, while scenes[1] keeps the full-size
  // depth that the fitted frame is measured against.
  WritePgm(dir / "d01.pgm", animation::test::SceneFrame(W / 2, H / 2, 1));
  const Result r = Command({dir / "d00.pgm", dir / "d01.pgm", dir / "d02.pgm", "-o", dir / "a.webp", "--dpi", "100"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("the frames came in 2 sizes, each fitted to 600 x 200 dots"), std::string::npos) << r.Out;
  const std::vector<Dots> frames = animation::test::ReadWebP(Bytes(dir / "a.webp"), nullptr, nullptr);
  ASSERT_EQ(frames.size(), 3u);
  // The share asked for is a little below the 0.99 of same-size WebP frames, as the middle frame's
  // depth has only a quarter of the samples.
  for (int i = 0; i < 3; ++i)
    EXPECT_GE(RecoveredShare(frames[static_cast<std::size_t>(i)], scenes[static_cast<std::size_t>(i)], TestView()),
              0.97)
        << "frame " << i;
}

// A bar 4 long and 1 square, turned: seen from the front its long side is
// a quarter of a radius (0.5 / 2.12) in front of the centre, end on its end
// is 0.94 of a radius in front. With the turn's one sphere, depth share 0.5,
// those are depths 1 - 0.25 (1 - d): 0.809 and 0.986, and the end is a
// quarter as wide as the side. Fitted view by view, both would be 1 and
// fill the picture alike.
TEST(AnimationCommand, ATurningModelKeepsOneScaleAllTheWayRound) {
  px::test::TempDir dir;
  std::ofstream obj(dir / "bar.obj");
  // The eight corners and twelve triangles of the bar, centred on the origin. A corner lies sqrt(4
  // + 0.25 + 0.25) = 2.12 from the centre, which is the radius of the sphere.
  obj << "v -2 -0.5 -0.5\nv 2 -0.5 -0.5\nv 2 0.5 -0.5\nv -2 0.5 -0.5\n"
         "v -2 -0.5 0.5\nv 2 -0.5 0.5\nv 2 0.5 0.5\nv -2 0.5 0.5\n"
         "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 4 7 3\nf 4 8 7\nf 1 5 8\nf 1 8 4\nf 2 3 7\nf 2 7 6\n";
  // Puts the text on disk before the model is read; the stream itself lives until the end of the
  // test.
  obj.close();
  std::string error;
  const AnimationModule* module = LoadAnimationModule(error);
  ASSERT_NE(module, nullptr) << error;
  const Job job = ParseCommandLine({dir / "bar.obj", "--turntable", "4", "-o", dir / "t.gif"}, "x");
  // Opens the turntable's frame source directly, so depths are seen before any dots are made and
  // t.gif is never written. SceneFrame is a type here, not the function of that name in
  // animation::test.
  std::unique_ptr<animation::FrameSource> source = OpenTurntable(job, SceneFrame{480, 480, 96, 1}, *module, error);
  ASSERT_NE(source, nullptr) << error;
  ASSERT_EQ(source->Count(), 4);
  struct Seen {
    float Nearest = 0;
    int Width = 0;  // covered columns on the middle row
  };
  std::vector<Seen> seen;
  animation::FrameTicket ticket;
  // Next hands out a ticket and Load turns it into a depth map. The loop ends on a failure as well
  // as after the last frame; the count checked below tells the two apart.
  while (source->Next(ticket, error) == animation::Step::Frame) {
    stereo::DepthMap map;
    ASSERT_TRUE(source->Load(ticket, map, error)) << error;
    Seen s;
    // Dividing by the map's Max brings the depth to 0 to 1, with 1 the nearest.
    for (uint16_t z : map.Z) s.Nearest = std::max(s.Nearest, static_cast<float>(z) / map.Max);
    // A depth of 0 is background, so the sum counts the columns that the bar covers.
    for (int x = 0; x < map.Width; ++x) s.Width += map.Z[static_cast<std::size_t>(map.Height / 2) * map.Width + x] > 0;
    seen.push_back(s);
  }
  ASSERT_EQ(seen.size(), 4u) << error;
  // Four frames are a quarter turn apart: 0 and 2 show a long side, 1 and 3 an end.
  for (int i : {0, 2}) EXPECT_NEAR(seen[i].Nearest, 0.809, 0.01) << "frame " << i;
  for (int i : {1, 3}) EXPECT_NEAR(seen[i].Nearest, 0.986, 0.01) << "frame " << i;
  EXPECT_NEAR(static_cast<double>(seen[0].Width) / seen[1].Width, 4.0, 0.15);
}

TEST(AnimationCommand, EveryRefusalIsOneLineAndWritesNothing) {
  px::test::TempDir dir;
  WriteScenes(dir, 2);
  // The header promises 120,000 samples and five bytes follow.
  dir.Write("bad.pgm", "P5\n600 200\n255\nshort");
  // The length is given because the text holds zero bytes, at the first of which a plain literal
  // would end. It is a 16 x 16 GIF header followed at once by the trailer byte.
  dir.Write("empty.gif", std::string("GIF89a\x10\x00\x10\x00\x00\x00\x00\x3b", 14));
  // A GIF cut short inside its first frame, and a video cut in half.
  ASSERT_EQ(Command({dir / "d%02d.pgm", "-o", dir / "whole.gif", "--dpi", "100", "--quiet"}).Status, 0);
  ASSERT_EQ(Command({dir / "d%02d.pgm", "-o", dir / "whole.mp4", "--dpi", "100", "--quiet"}).Status, 0);
  const std::string gif = dir.Read("whole.gif"), mp4 = dir.Read("whole.mp4");
  dir.Write("cut.gif", gif.substr(0, gif.size() / 3));
  dir.Write("cut.mp4", mp4.substr(0, mp4.size() / 2));
  std::filesystem::remove(dir / "whole.gif");
  std::filesystem::remove(dir / "whole.mp4");
  // Taken after the whole files are removed, so each refusal is compared with a folder that holds
  // just the inputs.
  const std::vector<std::string> before = dir.Names();
  struct Case {
    std::vector<std::string> Args;
    std::string Message;
  };
  // The first six cases fail on their input, the others on options or outputs that do not go
  // together. Frames are counted from 0 in the messages, so the second file is frame 1.
  const Case cases[] = {
      {{dir / "empty.gif", "-o", dir / "o.gif"}, "holds no frames"},
      {{dir / "d00.pgm", dir / "missing.pgm", "-o", dir / "o.gif"}, "missing.pgm"},
      {{dir / "d00.pgm", dir / "bad.pgm", "-o", dir / "o.gif"}, "frame 1 ('" + dir / "bad.pgm" + "')"},
      {{dir / "e%03d.pgm", "-o", dir / "o.gif"}, "e%03d.pgm"},
      {{dir / "cut.gif", "-o", dir / "o.webp"}, "cut.gif"},
      {{dir / "cut.mp4", "-o", dir / "o.gif"}, "cut.mp4"},
      {{dir / "d00.pgm", "--turntable", "8", "-o", dir / "o.gif"},
       "--turntable turns a 3D model, and '" + dir / "d00.pgm" + "' is not one"},
      {{dir / "d00.pgm", dir / "d01.pgm", "-o", dir / "o.pdf"}, "'" + dir / "o.pdf" + "' cannot hold an animation"},
      {{dir / "d00.pgm", dir / "d01.pgm", "-o", "-"}, "cannot hold an animation"},
      {{dir / "d00.pgm", dir / "d01.pgm", "-o", dir / "o.gif", "--save-depth", dir / "s.png"}, "--save-depth"},
      {{dir / "d00.pgm", dir / "cut.gif", "-o", dir / "cut.gif"}, "is the input file '" + dir / "cut.gif" + "' itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"--dpi", "100"});
    const Result r = Command(args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    // The message must start with the program's name; together with the single line break below,
    // that makes it exactly one line.
    EXPECT_EQ(r.Err.rfind("parallaxor-stereogram: ", 0), 0u) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(dir.Names(), before);
  }
}

// One still depth image into a .png is the still picture's run, byte for
// byte; --fps asks for an animation, here of one frame.
TEST(AnimationCommand, OneStillPictureStaysAStillPicture) {
  px::test::TempDir dir;
  WriteScenes(dir, 1);
  ASSERT_EQ(Command({dir / "d00.pgm", "-o", dir / "still.png", "--dpi", "100", "--seed", "3"}).Status, 0);
  const std::string still = dir.Read("still.png");
  // acTL is the chunk that marks a PNG as animated; a still PNG has none.
  EXPECT_EQ(still.find("acTL"), std::string::npos);
  // The options are those of the still run plus --fps, so that option alone makes the difference.
  ASSERT_EQ(Command({dir / "d00.pgm", "-o", dir / "one.png", "--dpi", "100", "--seed", "3", "--fps", "5"}).Status, 0);
  EXPECT_NE(dir.Read("one.png").find("acTL"), std::string::npos);
}

}  // namespace
}  // namespace px::stereogram_tool::test
