// Depth frames from every kind of input, and the errors that name what
// could not be read.
#include <zlib.h>

#include <fstream>

#include "animation/frame_pattern.h"
#include "animation/png_chunks.h"
#include "animation_fixture.h"
#include "support/temp_dir.h"

namespace px::animation::test {
namespace {

// A grey PGM of w x h whose every pixel is value.
std::string Pgm(int w, int h, uint8_t value) {
  // The header ends with one newline and the raw bytes follow it, one per pixel, so Pgm(4, 3, 200)
  // carries 12 bytes of 200. The cast widens w before the multiplication, which is then not done
  // in int.
  return "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" +
         std::string(static_cast<std::size_t>(w) * h, static_cast<char>(value));
}

// Sample i of a frame's depth, 0 far .. 1 near.
double Depth01(const stereo::DepthMap& map, std::size_t i) { return static_cast<double>(map.Z[i]) / map.Max; }

// What one pass over a source produced. Count stays -1 if the source could not be opened, which
// tells that case from a source that opened.
struct Read {
  std::vector<stereo::DepthMap> Frames;
  int Count = -1;
  std::string Error;
};

// Opens the inputs and drains the source: Next hands out a ticket, Load turns it into a depth map.
// Frames read before a failure are kept next to the error text, so a test can check how far
// reading got as well as why it stopped.
Read ReadAll(const std::vector<std::string>& inputs) {
  Read r;
  auto source = OpenFrames(inputs, r.Error);
  if (!source) return r;
  r.Count = source->Count();
  FrameTicket t;
  for (;;) {
    const Step step = source->Next(t, r.Error);
    if (step == Step::End) break;
    stereo::DepthMap map;
    // The short circuit matters: after a failed Next the ticket is not passed to Load, and r.Error
    // keeps the message Next wrote.
    if (step == Step::Failed || !source->Load(t, map, r.Error)) break;
    r.Frames.push_back(std::move(map));
  }
  return r;
}

// Accepted patterns hold exactly one unsigned or decimal conversion. %% stands for a literal
// percent sign and a width without a zero pads with blanks, so %3u turns 12 into " 12". Strings,
// %n, a second number, a left-justify flag or no number at all are refused.
TEST(FramePattern, TakesOneNumberAndNothingPrintfWouldReadMore) {
  struct Case {
    const char* Pattern;
    bool Ok;
    const char* Frame12;
  };
  for (const Case& c : {Case{"d%04d.png", true, "d0012.png"}, Case{"d%d.png", true, "d12.png"},
                        Case{"100%%/d%3u.png", true, "100%/d 12.png"}, Case{"d%s.png", false, ""},
                        Case{"d%n.png", false, ""}, Case{"%d/%d.png", false, ""}, Case{"d%-4d.png", false, ""},
                        Case{"plain.png", false, ""}}) {
    SCOPED_TRACE(c.Pattern);
    FramePattern p;
    std::string error;
    EXPECT_EQ(p.Parse(c.Pattern, error), c.Ok) << error;
    if (c.Ok) {
      EXPECT_EQ(p.Name(12), c.Frame12);
    }
  }
}

// Numbering may begin above zero but must then run without a gap: with files 3, 4, 5 and 7 the
// sequence is 3, 4, 5, and 7 is left out because 6 is absent.
TEST(FrameSources, PatternsStartAtZeroOrTheFirstOfTheFirstFew) {
  struct Case {
    std::vector<int> Numbers;  // files present
    int Expected;              // frames read, from the first
    uint8_t First;             // the first frame's grey
  };
  for (const Case& c : {Case{{0, 1, 2}, 3, 0}, Case{{3, 4, 5, 7}, 3, 3}, Case{{1, 2}, 2, 1}}) {
    px::test::TempDir dir;
    for (int n : c.Numbers) {
      char name[32];
      std::snprintf(name, sizeof name, "d%03d.pgm", n);
      // The grey equals the file number, so the depth of the first frame reveals which file was
      // opened first: 3 / 255 for d003.pgm.
      dir.Write(name, Pgm(4, 3, static_cast<uint8_t>(n)));
    }
    const Read r = ReadAll({dir / "d%03d.pgm"});
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.Count, c.Expected);
    ASSERT_EQ(r.Frames.size(), static_cast<std::size_t>(c.Expected));
    EXPECT_NEAR(Depth01(r.Frames[0], 0), c.First / 255.0, 1e-6);
  }
}

// The names are given against alphabetical order, so a source that sorted its inputs would return
// 100 before 200 and fail.
TEST(FrameSources, ListsOfFilesComeInTheOrderGiven) {
  px::test::TempDir dir;
  dir.Write("b.pgm", Pgm(4, 3, 200));
  dir.Write("a.pgm", Pgm(4, 3, 100));
  const Read r = ReadAll({dir / "b.pgm", dir / "a.pgm"});
  ASSERT_EQ(r.Error, "");
  ASSERT_EQ(r.Frames.size(), 2u);
  EXPECT_NEAR(Depth01(r.Frames[0], 0), 200 / 255.0, 1e-6);
  EXPECT_NEAR(Depth01(r.Frames[1], 0), 100 / 255.0, 1e-6);
}

// Grey animations written by the library's own writers come back as the
// depth put in, frame by frame, through each reader.
TEST(FrameSources, AnimatedGifPngAndVideoGiveTheirFrames) {
  AnimationInfo info;
  info.Width = 64;
  info.Height = 48;
  info.Format = stereo::PixelFormat::Grey8;
  info.Frames = 3;
  for (const char* name : {"d.gif", "d.png", "d.webm", "d.mp4"}) {
    SCOPED_TRACE(name);
    px::test::TempDir dir;
    std::string error;
    auto writer = MakeAnimationWriter(dir / name, info, FileOutputs(), error);
    ASSERT_TRUE(writer && writer->Begin(error)) << error;
    for (int i = 0; i < 3; ++i) {
      // A ramp across, brighter in every frame.
      std::vector<uint8_t> grey(64 * 48);
      // The largest value is 63 * 2 + 2 * 40 = 206, so the cast to a byte never wraps. Column 17
      // of frame 2 holds 34 + 80 = 114.
      for (int p = 0; p < 64 * 48; ++p) grey[p] = static_cast<uint8_t>((p % 64) * 2 + i * 40);
      ASSERT_TRUE(writer->Add(grey.data(), i, error)) << error;
    }
    ASSERT_TRUE(writer->Finish(error)) << error;
    const Read r = ReadAll({dir / name});
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.Count, 3);
    ASSERT_EQ(r.Frames.size(), 3u);
    // Video codecs do not return exact greys, so they get a tolerance of 0.03, about 7.6 grey
    // levels. Successive frames differ by 40 levels, so a swapped or repeated frame is still
    // caught.
    const bool lossy = std::string(name).find(".webm") != std::string::npos || std::string(name).find(".mp4") != std::string::npos;
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(r.Frames[i].Width, 64);
      ASSERT_EQ(r.Frames[i].Height, 48);
      for (int x : {0, 17, 63}) {
        const double want = (x * 2 + i * 40) / 255.0;
        EXPECT_NEAR(Depth01(r.Frames[i], static_cast<std::size_t>(20 * 64 + x)), want, lossy ? 0.03 : 1e-6)
            << "frame " << i << " x " << x;
      }
    }
  }
}

// An animated PNG whose frames are laid over each other: frame 1 is a
// 2 x 1 patch at (1, 1), half transparent white blended over frame 0's grey
// and then cleared (dispose to background); frame 2, an empty 1 x 1 patch,
// shows the cleared canvas.
TEST(FrameSources, AnimatedPngFramesAreLaidOntoTheCanvas) {
  // compressBound gives the worst-case size for the buffer; compress then overwrites size with the
  // length really used, and the resize drops the unused tail.
  const auto deflated = [](std::vector<uint8_t> raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
  };
  // Body of an fcTL chunk: five 32-bit fields, a delay of 1/10 second as two 16-bit fields, then
  // the dispose and blend bytes. That makes 20 + 4 + 2 = 26 bytes, the length the truncation
  // further down relies on.
  const auto control = [](uint32_t seq, uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint8_t dispose, uint8_t blend) {
    std::vector<uint8_t> c;
    for (uint32_t v : {seq, w, h, x, y}) PutBe32(c, v);
    PutBe16(c, 1);
    PutBe16(c, 10);
    c.push_back(dispose);
    c.push_back(blend);
    return c;
  };
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  PutBe32(ihdr, 4);
  PutBe32(ihdr, 3);
  ihdr.insert(ihdr.end(), {8, 4, 0, 0, 0});  // 8-bit grey and alpha
  PutPngChunk(png, "IHDR", ihdr);
  std::vector<uint8_t> actl;
  // Three frames declared, then a play count of 0, which means loop without end.
  PutBe32(actl, 3);
  PutBe32(actl, 0);
  PutPngChunk(png, "acTL", actl);
  // fcTL and fdAT chunks share one running sequence: 0 here, then 1 and 2 for the patch, 3 and 4
  // for the last frame. The IDAT of frame 0 carries no number.
  PutPngChunk(png, "fcTL", control(0, 4, 3, 0, 0, 0, 0));
  std::vector<uint8_t> first;
  for (int y = 0; y < 3; ++y) {
    // Each row starts with its filter byte, 0 for unfiltered. The grey 51 is 51 / 255 = 0.2 in
    // depth.
    first.push_back(0);
    for (int x = 0; x < 4; ++x) first.insert(first.end(), {51, 255});
  }
  PutPngChunk(png, "IDAT", deflated(first));
  // Dispose 1 clears the patch area to transparent after the frame is shown; blend 1 composites it
  // over the canvas instead of replacing the pixels.
  PutPngChunk(png, "fcTL", control(1, 2, 1, 1, 1, 1, 1));
  // An fdAT chunk opens with its sequence number, big-endian, ahead of the compressed data.
  std::vector<uint8_t> patch = {0, 0, 0, 2};
  const std::vector<uint8_t> packed = deflated({0, 255, 128, 255, 128});
  patch.insert(patch.end(), packed.begin(), packed.end());
  PutPngChunk(png, "fdAT", patch);
  // The single pixel is fully transparent and blended over, so it changes nothing and frame 2
  // shows just what the disposal left behind.
  PutPngChunk(png, "fcTL", control(3, 1, 1, 3, 2, 0, 1));
  std::vector<uint8_t> empty = {0, 0, 0, 4};
  const std::vector<uint8_t> clear = deflated({0, 0, 0});
  empty.insert(empty.end(), clear.begin(), clear.end());
  PutPngChunk(png, "fdAT", empty);
  PutPngChunk(png, "IEND", nullptr, 0);

  px::test::TempDir dir;
  dir.Write("laid.png", std::string(png.begin(), png.end()));
  const Read r = ReadAll({dir / "laid.png"});
  ASSERT_EQ(r.Error, "");
  ASSERT_EQ(r.Frames.size(), 3u);
  const auto at = [&](int frame, int x, int y) { return Depth01(r.Frames[frame], static_cast<std::size_t>(y) * 4 + x); };
  EXPECT_NEAR(at(0, 1, 1), 0.2, 1e-6);
  // 255 at alpha 128 over 51: (255 * 128 + 51 * 127) / 255, opaque.
  EXPECT_NEAR(at(1, 1, 1), (255.0 * 128 + 51.0 * 127) / 255 / 255, 0.005);
  // Column 0 lies outside the patch, which covers columns 1 and 2 of row 1, so it keeps frame 0's
  // grey here and after the disposal.
  EXPECT_NEAR(at(1, 0, 1), 0.2, 1e-6);
  EXPECT_NEAR(at(2, 1, 1), 0.0, 1e-6) << "the patch was disposed to the background";
  EXPECT_NEAR(at(2, 0, 1), 0.2, 1e-6);

  // The same file cut short of its last frame is damaged, and says so.
  const std::string cut(png.begin(), png.end() - 12 - (static_cast<long>(empty.size()) + 12) - (26 + 12));
  // The cut removes IEND (12 bytes of length, type and CRC) and the last frame's fdAT and fcTL.
  // Putting IEND back leaves a properly ended file whose acTL still declares three frames.
  dir.Write("cut.png", cut + std::string(png.end() - 12, png.end()));
  const Read c = ReadAll({dir / "cut.png"});
  EXPECT_EQ(c.Frames.size(), 2u);
  EXPECT_NE(c.Error.find("declares 3 frames but holds 2"), std::string::npos) << c.Error;
}

TEST(FrameSources, ErrorsNameTheFrameOrFile) {
  px::test::TempDir dir;
  dir.Write("ok.pgm", Pgm(4, 3, 1));
  // The header promises 12 pixels but two bytes follow.
  dir.Write("bad.pgm", "P5\n4 3\n255\nxx");
  dir.Write("junk.gif", "GIF89a\x04\x00\x03\x00\xF0\x00\x00garbage");
  dir.Write("noise.mp4", std::string(5000, 'z'));
  std::string truncated;
  {
    AnimationInfo info;
    info.Width = 32;
    info.Height = 32;
    info.Frames = 2;
    MemoryOutputs out;
    std::string error;
    auto writer = MakeAnimationWriter("t.gif", info, out.Opener(), error);
    std::vector<uint8_t> dots(32 * 32, 1);
    ASSERT_TRUE(writer->Begin(error) && writer->Add(dots.data(), 0, error) && writer->Add(dots.data(), 1, error) &&
                writer->Finish(error));
    const std::vector<uint8_t>& b = out.Files["t.gif"];
    // Three quarters of a two-frame file ends inside the animation; the expected message places
    // the damage at frame 1, the second one.
    truncated.assign(b.begin(), b.begin() + static_cast<long>(b.size() * 3 / 4));
  }
  dir.Write("cut.gif", truncated);
  struct Case {
    std::vector<std::string> Inputs;
    std::string Message;  // a part of the error
  };
  // Frames are numbered from 0 in the messages, so frame 1 is the second input. A pattern that
  // matches nothing is quoted as given, not expanded.
  const Case cases[] = {
      {{}, "no depth frames"},
      {{dir / "ok.pgm", dir / "missing.pgm"}, "frame 1 ('" + dir / "missing.pgm" + "')"},
      {{dir / "d%04d.png"}, "no file matches '" + dir / "d%04d.png" + "'"},
      {{dir / "d%s.png"}, "has a % that is not a frame number"},
      {{dir / "cut.gif"}, "is damaged at frame 1"},
      {{dir / "junk.gif"}, "junk.gif"},
      {{dir / "noise.mp4"}, "cannot read '" + dir / "noise.mp4" + "'"},
      {{dir.Path().string()}, "it is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    const Read r = ReadAll(c.Inputs);
    // Only a part of the text is matched, so wording around it may change, but the name or number
    // in it may not.
    EXPECT_NE(r.Error.find(c.Message), std::string::npos) << r.Error;
    EXPECT_EQ(r.Error.find('\n'), std::string::npos) << "one line";
  }
  // A frame that cannot be decoded is named when it is loaded.
  const Read r = ReadAll({dir / "ok.pgm", dir / "bad.pgm"});
  // The good first file is still delivered; the failure affects only the frames from the bad one
  // on.
  EXPECT_EQ(r.Frames.size(), 1u);
  EXPECT_NE(r.Error.find("frame 1 ('" + dir / "bad.pgm" + "')"), std::string::npos) << r.Error;
}

}  // namespace
}  // namespace px::animation::test
