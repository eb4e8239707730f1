// Every kind of output read back by other code: frame count, size, timing
// and loop, and each frame's depth recovered from its dots.
#include <cstdio>
#include <fstream>

#include "animation_fixture.h"
#include "support/temp_dir.h"

namespace px::animation::test {
namespace {

// SettingsFor leaves the frame rate alone, and the timings expected below take it as 12 a second:
// four frames last 333.3 ms.
constexpr int W = 600, H = 200, Frames = 4;

// The same view goes into the render settings and into RecoveredShare, so the depth is recovered
// with the geometry it was drawn with.
View TestView() {
  View v;
  v.Dpi = 100;
  return v;
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a reader opens it.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// Loop is the total number of plays, with 0 for endless.
struct LosslessCase {
  const char* Name;
  int Loop;
};

TEST(AnimationContainers, LosslessFramesCarryTimingLoopAndTheirOwnDepth) {
  const View v = TestView();
  const std::vector<Depth> scenes = Scenes(W, H, Frames);
  // GIF comes twice because a single play takes another path: it is written without a loop
  // extension.
  for (const LosslessCase& c : {LosslessCase{"a.gif", 3}, LosslessCase{"a.gif", 1}, LosslessCase{"a.png", 0},
                                LosslessCase{"a.webp", 2}}) {
    SCOPED_TRACE(std::string(c.Name) + " loop " + std::to_string(c.Loop));
    AnimationSettings s = SettingsFor(v, W, H);
    s.Loop = c.Loop;
    MemoryOutputs out;
    std::string error;
    ASSERT_TRUE(RenderInto(c.Name, scenes, s, out, error)) << error;
    const std::vector<uint8_t>& bytes = out.Files[c.Name];
    std::vector<Dots> frames;
    const std::string kind = c.Name;
    if (kind == "a.gif") {
      std::vector<int> delays;
      int loop = 0;
      frames = ReadGif(bytes, &delays, &loop);
      // Centiseconds at 12 a second: 8 or 9 each, adding up to the time.
      ASSERT_EQ(delays.size(), std::size_t{Frames});
      int total = 0;
      for (int d : delays) {
        EXPECT_TRUE(d == 8 || d == 9) << d;
        total += d;
      }
      // Four frames last 33.33 centiseconds. Delays rounded one by one would give 4 x 8 = 32, so a
      // total of 33 needs the remainder carried along, as in 8, 9, 8, 8.
      EXPECT_EQ(total, 33);
      // GIF stores repeats, not plays: Loop 3 is read back as 2, and Loop 1 as the -1 that ReadGif
      // sets when it finds no extension.
      EXPECT_EQ(loop, c.Loop == 1 ? -1 : c.Loop - 1) << "repeats after the first play";
    } else if (kind == "a.png") {
      const PngAnimation a = ReadPngChunks(bytes);
      EXPECT_EQ(a.Frames, Frames);
      EXPECT_EQ(a.Plays, 0);
      ASSERT_EQ(a.DelaysMs.size(), std::size_t{Frames});
      // Whole milliseconds, adding up to the running time.
      double total = 0;
      for (double d : a.DelaysMs) {
        EXPECT_NEAR(d, 1000.0 / 12, 1);
        total += d;
      }
      // Four delays of 83 would give 332, so one has to be 84. Whole milliseconds add up exactly
      // in a double, which allows the plain comparison.
      EXPECT_EQ(total, 333);
      px::test::TempDir dir;
      // ReadWithSource takes a path, so the bytes held in memory go to disk first.
      WriteFile(dir / "a.png", bytes);
      frames = ReadWithSource(dir / "a.png", error);
      EXPECT_EQ(error, "");
    } else {
      std::vector<int> stamps;
      int loop = -1;
      frames = ReadWebP(bytes, &stamps, &loop);
      EXPECT_EQ(loop, 2);
      // The decoder gives each frame's end time.
      ASSERT_EQ(stamps.size(), std::size_t{Frames});
      // The expected end times are 83.3, 166.7, 250 and 333.3 ms. Comparing ends instead of
      // lengths keeps rounding errors from piling up unseen.
      for (int i = 0; i < Frames; ++i) EXPECT_NEAR(stamps[static_cast<std::size_t>(i)], (i + 1) * 1000.0 / 12, 1);
    }
    // Stops the case here on a wrong count, since the loop indexes frames and scenes together.
    ASSERT_EQ(frames.size(), std::size_t{Frames});
    for (int i = 0; i < Frames; ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      ASSERT_EQ(frames[i].Width, W);
      ASSERT_EQ(frames[i].Height, H);
      long interior = 0;
      EXPECT_GE(RecoveredShare(frames[i], scenes[i], v, &interior), 0.99);
      // A high share does not pass by itself: the interior count that RecoveredShare reports has
      // to be large enough too.
      EXPECT_GT(interior, 3000);
    }
  }
}

// Video coding is lossy, so the dots are not compared directly. ffprobe checks the container from
// outside, then the depth has to survive with a lower bar than for the lossless kinds.
TEST(AnimationContainers, VideoKeepsEnoughOfTheDotsToRecoverTheDepth) {
  const View v = TestView();
  const std::vector<Depth> scenes = Scenes(W, H, Frames);
  for (const char* name : {"a.webm", "a.mp4"}) {
    SCOPED_TRACE(name);
    MemoryOutputs out;
    std::string error;
    ASSERT_TRUE(RenderInto(name, scenes, SettingsFor(v, W, H), out, error)) << error;
    px::test::TempDir dir;
    const std::string path = dir / name;
    WriteFile(path, out.Files[name]);
    // count_frames makes ffprobe decode the stream and count, instead of trusting a number in the
    // header. The output is one key=value per line, and without ffprobe it is empty and the
    // searches below fail.
    const std::string probe =
        RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=codec_name,width,height,avg_frame_rate,nb_read_frames -of default=nw=1 '" + path + "'");
    EXPECT_NE(probe.find(std::string("codec_name=") + (std::string(name) == "a.mp4" ? "h264" : "vp9")), std::string::npos)
        << probe;
    // The line break closes the value, so that 600 does not match 6000, nor a frame count of 4
    // match 40.
    EXPECT_NE(probe.find("width=600\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=200\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("avg_frame_rate=12/1\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=4\n"), std::string::npos) << probe;
    const std::vector<Dots> frames = ReadWithSource(path, error);
    ASSERT_EQ(frames.size(), std::size_t{Frames}) << error;
    for (int i : {0, 2}) {
      SCOPED_TRACE("frame " + std::to_string(i));
      EXPECT_GE(RecoveredShare(frames[static_cast<std::size_t>(i)], scenes[static_cast<std::size_t>(i)], v), 0.95);
    }
  }
}

// Writes real files through FileOutputs and reads them back by the same pattern, so writer and
// reader have to agree on the numbering.
TEST(AnimationContainers, NumberedFramesAreStillPicturesOfTheirFrames) {
  const View v = TestView();
  const std::vector<Depth> scenes = Scenes(W, H, 3);
  for (const char* pattern : {"f%03d.png", "g%d.pgm"}) {
    SCOPED_TRACE(pattern);
    px::test::TempDir dir;
    AnimationSettings s = SettingsFor(v, W, H);
    SceneFrames source(scenes);
    std::string error;
    auto writer = MakeAnimationWriter(dir / pattern, InfoFor(s, 3), FileOutputs(), error);
    ASSERT_TRUE(writer) << error;
    ASSERT_TRUE(RenderAnimation(source, s, *writer, {}, error)) << error;
    const std::vector<std::string> expected = std::string(pattern)[0] == 'f'
                                                  ? std::vector<std::string>{"f000.png", "f001.png", "f002.png"}
                                                  : std::vector<std::string>{"g0.pgm", "g1.pgm", "g2.pgm"};
    // Numbering starts at 0, and %03d pads to three digits where %d does not. Comparing the full
    // list also catches an extra name.
    EXPECT_EQ(dir.Names(), expected);
    const std::vector<Dots> frames = ReadWithSource(dir / pattern, error);
    ASSERT_EQ(frames.size(), 3u) << error;
    for (int i = 0; i < 3; ++i) EXPECT_GE(RecoveredShare(frames[i], scenes[i], v), 0.99) << "frame " << i;
  }
}

// A colour GIF keeps every colour when a frame has at most 256, and refuses
// the frame otherwise instead of changing its dots.
TEST(AnimationContainers, GifColoursAreExactOrTheFrameIsRefused) {
  AnimationInfo info;
  info.Width = 20;
  info.Height = 20;
  info.Format = stereo::PixelFormat::Rgb8;
  info.Frames = 1;
  // A GIF colour table holds at most 256 entries, so these are the last count that fits and the
  // first that does not.
  for (int colours : {256, 257}) {
    SCOPED_TRACE(colours);
    std::vector<uint8_t> pixels(20 * 20 * 3);
    for (int p = 0; p < 400; ++p) {
      // Red takes the low byte and green the high one, so colour 256 is (0, 1, 7) and differs from
      // colour 0, (0, 0, 7). The 400 pixels are enough to use all 257. Blue stays at 7, so no
      // pixel is white, which ReadGif would turn into 1.
      const int c = p % colours;
      pixels[3 * p] = static_cast<uint8_t>(c);
      pixels[3 * p + 1] = static_cast<uint8_t>(c >> 8);
      pixels[3 * p + 2] = 7;
    }
    MemoryOutputs out;
    std::string error;
    auto writer = MakeAnimationWriter("c.gif", info, out.Opener(), error);
    ASSERT_TRUE(writer && writer->Begin(error)) << error;
    // The refusal may come from Add or from Finish; the first failure skips the rest and leaves
    // its reason in error.
    const bool ok = writer->Add(pixels.data(), 0, error) && writer->Finish(error);
    if (colours == 257) {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find("more than 256 colours"), std::string::npos) << error;
      // MemoryOutputs files the bytes under their name in Commit, so a missing entry means the
      // output was never committed.
      EXPECT_EQ(out.Files.count("c.gif"), 0u) << "nothing is left of a refused animation";
      continue;
    }
    ASSERT_TRUE(ok) << error;
    const std::vector<Dots> frames = ReadGif(out.Files["c.gif"], nullptr, nullptr);
    ASSERT_EQ(frames.size(), 1u);
    for (int p = 0; p < 400; ++p) {
      // Same packing as in ReadGif: with 256 colours, pixel 300 has colour 44 and reads as
      // 0x2C0007.
      const uint32_t want = static_cast<uint32_t>(p % colours) << 16 | static_cast<uint32_t>((p % colours) >> 8) << 8 | 7;
      ASSERT_EQ(frames[0].V[p], want) << "pixel " << p;
    }
  }
}

}  // namespace
}  // namespace px::animation::test
