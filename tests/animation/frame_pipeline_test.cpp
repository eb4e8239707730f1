// The pipeline: frames in order whatever the threads, stable dots where the
// depth stands still, fresh dots with shimmer, progress, and errors that
// leave nothing half-written.
#include "animation_fixture.h"

namespace px::animation::test {
namespace {

// At this size the square covers rows 20 to 79 and moves 12 pixels a frame, its left edge at 96,
// 108, 120; the bar in rows 100 to 119 stays put.
constexpr int W = 480, H = 160;

View TestView() {
  View v;
  v.Dpi = 80;
  return v;
}

// The frames of a GIF rendered from the scenes.
std::vector<Dots> RenderGif(const std::vector<Depth>& scenes, AnimationSettings s) {
  // GIF gives black and white pixels back exactly, so the tests can compare dots one by one.
  MemoryOutputs out;
  std::string error;
  EXPECT_TRUE(RenderInto("a.gif", scenes, s, out, error)) << error;
  return ReadGif(out.Files["a.gif"], nullptr, nullptr);
}

TEST(FramePipeline, StillRowsKeepTheirDotsAndShimmerRenewsThem) {
  const std::vector<Depth> scenes = Scenes(W, H, 3);
  for (bool shimmer : {false, true}) {
    SCOPED_TRACE(shimmer ? "shimmer" : "stable");
    AnimationSettings s = SettingsFor(TestView(), W, H);
    s.Shimmer = shimmer;
    const std::vector<Dots> frames = RenderGif(scenes, s);
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i + 1 < 3; ++i) {
      int still = 0;
      const double changed = ChangedShareOfStillRows(frames[i], frames[i + 1], scenes[i], scenes[i + 1], &still);
      // The square's rows and one neighbour on either side, 19 to 80, count as moving. That leaves
      // 98 of 160 rows still, well over the 53 asked for, so the shares below do not rest on a few
      // rows.
      ASSERT_GT(still, H / 3) << "the scene keeps many rows still";
      // Unrelated black and white dots differ in about half the pixels, so 0.40 leaves room for
      // chance. Without shimmer not one dot may change.
      if (shimmer)
        EXPECT_GE(changed, 0.40);
      else
        EXPECT_EQ(changed, 0.0);
      // Rows where the square moves differ in either case.
      long moving = 0, differ = 0;
      // The inner loop counts the pixels of moving rows as it goes: 62 rows of 480 make 29760, of
      // which more than 1488 have to differ.
      for (int y = 0; y < H; ++y)
        if (!SameDepthRows(scenes[i], scenes[i + 1], y))
          for (int x = 0; x < W; ++x, ++moving) differ += frames[i].At(x, y) != frames[i + 1].At(x, y);
      EXPECT_GT(differ, moving / 20);
    }
  }
}

TEST(FramePipeline, TheOutputIsTheSameForAnyNumberOfThreads) {
  const std::vector<Depth> scenes = Scenes(W, H, 7);
  std::vector<uint8_t> first;
  // One thread gives the reference, 3 does not divide the 7 frames evenly, and 16 is more threads
  // than frames.
  for (int threads : {1, 3, 16}) {
    SCOPED_TRACE(threads);
    AnimationSettings s = SettingsFor(TestView(), W, H);
    s.Picture.Threads = threads;
    // Fresh dots in each frame make a frame written out of turn, or drawn with another frame's
    // dots, show up in the bytes.
    s.Shimmer = true;
    MemoryOutputs out;
    std::string error;
    std::vector<int> progress;
    SceneFrames source(scenes);
    auto writer = MakeAnimationWriter("a.png", InfoFor(s, 7), out.Opener(), error);
    ASSERT_TRUE(writer) << error;
    // The callback appends to a plain vector without a lock, so it relies on progress calls coming
    // one at a time. They have to count 1 to 7 in order even when frames finish out of order.
    ASSERT_TRUE(RenderAnimation(source, s, *writer, [&](int done, int total) {
      EXPECT_EQ(total, 7);
      progress.push_back(done);
    }, error)) << error;
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    if (first.empty()) first = out.Files["a.png"];
    EXPECT_EQ(out.Files["a.png"], first);
  }
}

TEST(FramePipeline, FailuresAreReportedAndLeaveNoOutput) {
  struct Case {
    const char* Output;
    std::vector<Depth> Frames;
    // The output name that MemoryOutputs refuses. Empty matches none of the names here, so the
    // last case fails for its lack of frames alone.
    const char* Refuse;
    std::string Message;
  };
  const Case cases[] = {
      {"a.gif", Scenes(W, H, 2), "a.gif", "cannot write 'a.gif': refused"},
      {"a.mp4", Scenes(W, H, 2), "a.mp4", "cannot write 'a.mp4': refused"},
      {"a.gif", {}, "", "no frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    AnimationSettings s = SettingsFor(TestView(), W, H);
    MemoryOutputs out;
    out.Refuse = c.Refuse;
    std::string error;
    SceneFrames source(c.Frames);
    // Making the writer has to succeed even for a refused name or no frames; the failure belongs
    // to RenderAnimation, which reports it through error.
    auto writer = MakeAnimationWriter(c.Output, InfoFor(s, source.Count()), out.Opener(), error);
    ASSERT_TRUE(writer) << error;
    EXPECT_FALSE(RenderAnimation(source, s, *writer, {}, error));
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
    EXPECT_TRUE(out.Files.empty());
  }
}

// A frame of another size is fitted to the picture as a still depth map
// is: a frame drawn at half the size shows the scene it shows at full size.
TEST(FramePipeline, FramesOfAnotherSizeAreFittedToThePicture) {
  std::vector<Depth> frames = Scenes(W, H, 3);
  // At 240 x 80 the square's left edge is at 48 + 6 = 54, which doubled is 108, its place in frame
  // 1 at full size.
  frames[1] = SceneFrame(W / 2, H / 2, 1);
  const std::vector<Dots> out = RenderGif(frames, SettingsFor(TestView(), W, H));
  ASSERT_EQ(out.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(out[static_cast<std::size_t>(i)].Width, W);
    // The small frame is judged against the full-size scene, not against the map it was given.
    EXPECT_GE(RecoveredShare(out[static_cast<std::size_t>(i)], SceneFrame(W, H, i), TestView()), 0.97);
  }
}

TEST(FramePipeline, WritersRefuseWhatTheirFormatCannotHold) {
  AnimationInfo info;
  info.Width = 100;
  info.Height = 100;
  info.Frames = 1;
  struct Case {
    const char* Output;
    double Fps;
    int Loop;
    std::string Message;
  };
  // Apart from its one flaw each case is a valid request. The .ppm name is an accepted kind, as
  // the message before it says, but not for this info, whose pixel format is left at its default.
  for (const Case& c : {Case{"a.bmp", 12, 0, "cannot tell what to write from 'a.bmp'"},
                        Case{"a.gif", 0, 0, "frame rate"}, Case{"a.gif", 12, -1, "loop count"},
                        Case{"f%d.jpg", 12, 0, "name the frames .png, .pgm or .ppm"},
                        Case{"f%d.ppm", 12, 0, "name them .pgm"}, Case{"f%s.png", 12, 0, "not a frame number"}}) {
    SCOPED_TRACE(c.Output);
    // info is shared by the cases, so both values are set anew each time and a bad one does not
    // reach the next case.
    info.Fps = c.Fps;
    info.Loop = c.Loop;
    std::string error;
    MemoryOutputs out;
    EXPECT_EQ(MakeAnimationWriter(c.Output, info, out.Opener(), error), nullptr);
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace px::animation::test
