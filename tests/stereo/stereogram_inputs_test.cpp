// What parallaxor-stereogram takes in, run as a user runs it: a depth map
// piped in, a JPEG turned by its EXIF orientation, a landscape map on an
// upright sheet, a very large map within a memory bound, and the depth turned
// round for cross-eyed viewing.
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "support/measured_run.h"
#include "tools/rlekit_test_util.h"

namespace px::rlekit::test {
namespace {

using CommandRun = px::test::MeasuredRun;

// Runs the parallaxor-stereogram binary, its standard input fed from bytes
// through a pipe (when given), its standard output into a file of dir.
CommandRun Stereogram(const TempFolder& dir, std::vector<std::string> args, const std::string* input = nullptr) {
  return px::test::RunMeasured(std::string(PX_BINARY_DIR) + "/tools/parallaxor-stereogram/parallaxor-stereogram",
                               std::move(args), dir / "stdout.txt", input);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An 8-bit PGM of w x h samples from f(x, y).
template <typename F>
std::string Pgm(int w, int h, F f) {
  std::string s = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.push_back(static_cast<char>(f(x, y)));
  return s;
}

// A half sphere, white near.
uint8_t Sphere(int x, int y, int w, int h) {
  const double dx = (x - w / 2.0) / (0.4 * h), dy = (y - h / 2.0) / (0.4 * h);
  const double q = 1 - dx * dx - dy * dy;
  return static_cast<uint8_t>(q > 0 ? std::lround(255 * std::sqrt(q)) : 0);
}

TEST(StereogramInputs, DepthPipedInGivesTheSameBytesAsTheFile) {
  TempFolder dir;
  const std::string pgm = Pgm(300, 200, [](int x, int y) { return Sphere(x, y, 300, 200); });
  WriteFile(dir / "in.pgm", pgm);
  const std::string rle = ReadText(Fixture("W01SPHER.RLE"));
  struct Case {
    const char* Name;
    std::string File;
    const std::string* Bytes;
  };
  for (const Case& c : {Case{"PGM", dir / "in.pgm", &pgm}, Case{".RLE", Fixture("W01SPHER.RLE"), &rle}}) {
    SCOPED_TRACE(c.Name);
    const CommandRun file = Stereogram(dir, {c.File, "-o", dir / "file.png", "--seed", "4", "--quiet"});
    ASSERT_EQ(file.Status, 0);
    const CommandRun piped = Stereogram(dir, {"-", "-o", dir / "piped.png", "--seed", "4", "--quiet"}, c.Bytes);
    ASSERT_EQ(piped.Status, 0);
    EXPECT_EQ(ReadText(dir / "piped.png"), ReadText(dir / "file.png"));
    // Both ends at once: a pipe through the command.
    const CommandRun through = Stereogram(dir, {"-", "-o", "-", "--seed", "4"}, c.Bytes);
    ASSERT_EQ(through.Status, 0);
    EXPECT_EQ(through.Out, ReadText(dir / "file.png"));
  }
  const std::string empty;
  EXPECT_EQ(Stereogram(dir, {"-", "-o", dir / "none.png"}, &empty).Status, 2);
  EXPECT_FALSE(fs::exists(dir / "none.png"));
}

// A JPEG's own pixels, decoded as the reader decodes them.
std::vector<uint8_t> Decoded(const std::vector<uint8_t>& jpeg, int format, int& w, int& h) {
  tjhandle tj = tjInitDecompress();
  int sub = 0, space = 0;
  tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &space);
  std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * tjPixelSize[format]);
  tjDecompress2(tj, jpeg.data(), jpeg.size(), px.data(), w, 0, h, format, TJFLAG_ACCURATEDCT);
  tjDestroy(tj);
  return px;
}

std::vector<uint8_t> Jpeg(const std::vector<uint8_t>& px, int w, int h, int format) {
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, px.data(), w, 0, h, format, &out, &size, format == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_444, 95,
              TJFLAG_ACCURATEDCT);
  std::vector<uint8_t> bytes(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

// An APP1 segment with a little-endian EXIF block of one entry: the
// orientation, put right after the start of image.
std::vector<uint8_t> WithOrientation(std::vector<uint8_t> jpeg, int orientation) {
  const uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,                                           // header, IFD at 8
                          1, 0,                                                                  // one entry
                          0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<uint8_t>(orientation), 0, 0, 0,  // SHORT
                          0, 0, 0, 0};                                                           // no next IFD
  std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), std::begin(tiff), std::end(tiff));
  app1[2] = static_cast<uint8_t>((app1.size() - 2) >> 8);
  app1[3] = static_cast<uint8_t>(app1.size() - 2);
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

// The stored pixels (n channels) as orientation 6 shows them: a quarter turn
// clockwise, done here by hand.
std::vector<uint8_t> TurnedClockwise(const std::vector<uint8_t>& px, int w, int h, int n) {
  std::vector<uint8_t> out(px.size());
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < h; ++x)
      for (int k = 0; k < n; ++k)
        out[(static_cast<std::size_t>(y) * h + x) * n + k] = px[(static_cast<std::size_t>(h - 1 - x) * w + y) * n + k];
  return out;
}

std::string Pnm(const char* magic, const std::vector<uint8_t>& px, int w, int h) {
  return std::string(magic) + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" +
         std::string(px.begin(), px.end());
}

// A camera stores a picture as the sensor saw it and records how to turn it:
// a depth map and a texture so recorded give the stereogram of the same
// pictures turned by hand (a landscape 200 x 150 stored, upright 150 x 200
// shown).
TEST(StereogramInputs, ExifTurnedJpegIsTheDepthMapTurnedByHand) {
  TempFolder dir;
  const int w = 200, h = 150;
  std::vector<uint8_t> grey, rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      grey.push_back(static_cast<uint8_t>(x < w / 3 && y < h / 2 ? 255 : (x + y) / 2));
      rgb.insert(rgb.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y)});
    }
  const std::vector<uint8_t> depthJpeg = Jpeg(grey, w, h, TJPF_GRAY), textureJpeg = Jpeg(rgb, w, h, TJPF_RGB);
  const std::string depth = dir / "depth.jpg", texture = dir / "texture.jpg";
  const auto bytes = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
  WriteFile(depth, bytes(WithOrientation(depthJpeg, 6)));
  WriteFile(texture, bytes(WithOrientation(textureJpeg, 6)));
  int dw = 0, dh = 0, tw = 0, th = 0;
  const std::vector<uint8_t> depthPx = Decoded(depthJpeg, TJPF_GRAY, dw, dh);
  const std::vector<uint8_t> texturePx = Decoded(textureJpeg, TJPF_RGB, tw, th);
  WriteFile(dir / "depth.pgm", Pnm("P5", TurnedClockwise(depthPx, dw, dh, 1), dh, dw));
  WriteFile(dir / "texture.ppm", Pnm("P6", TurnedClockwise(texturePx, tw, th, 3), th, tw));

  const std::vector<std::string> common = {"--size", "450x600", "--seed", "2", "--quiet"};
  const auto make = [&](const std::string& in, const std::vector<std::string>& extra, const std::string& out) {
    std::vector<std::string> args = {in, "-o", dir / out};
    args.insert(args.end(), common.begin(), common.end());
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(Stereogram(dir, args).Status, 0) << out;
    return ReadText(dir / out);
  };
  const std::string byHand = make(dir / "depth.pgm", {}, "hand.pgm");
  EXPECT_EQ(make(depth, {}, "exif.pgm"), byHand);
  EXPECT_NE(make(dir / "depth.pgm", {"--invert"}, "other.pgm"), byHand) << "the depth does not show";
  EXPECT_EQ(make(dir / "depth.pgm", {"--texture", texture}, "exif.ppm"),
            make(dir / "depth.pgm", {"--texture", dir / "texture.ppm"}, "hand.ppm"));
}

// A landscape map on A4 without an orientation gets a landscape sheet; named
// upright, it keeps the upright sheet.
TEST(StereogramInputs, LandscapeMapOnA4GivesALandscapePage) {
  TempFolder dir;
  WriteFile(dir / "wide.pgm", Pgm(300, 200, [](int x, int y) { return Sphere(x, y, 300, 200); }));
  const CommandRun turned = Stereogram(dir, {dir / "wide.pgm", "-o", dir / "wide.pdf", "--paper", "a4", "--dpi", "100"});
  ASSERT_EQ(turned.Status, 0);
  EXPECT_NE(turned.Out.find("on a 11.69 x 8.27 in page for print at 100 DPI (the sheet turned landscape"),
            std::string::npos)
      << turned.Out;
  const CommandRun upright =
      Stereogram(dir, {dir / "wide.pgm", "-o", dir / "up.pdf", "--paper", "a4,portrait", "--dpi", "100"});
  ASSERT_EQ(upright.Status, 0);
  EXPECT_NE(upright.Out.find("on a 8.27 x 11.69 in page for print at 100 DPI, eyes"), std::string::npos)
      << upright.Out;
}

// A 10000 x 10000 depth map (a PNG of 8-bit grey) is taken and made into an
// A4 picture at 300 DPI: it is held at one sample of two bytes (200 MB), the
// file's rows read one at a time, well under 300 MB in all.
TEST(StereogramInputs, TenThousandSquareMapFitsInLittleMemory) {
  TempFolder dir;
  const int side = 10000;
  {
    std::vector<uint8_t> px(static_cast<std::size_t>(side) * side);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) px[static_cast<std::size_t>(y) * side + x] = static_cast<uint8_t>((x / 40 + y / 40) & 255);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_GRAY;
    ASSERT_TRUE(png_image_write_to_file(&image, (dir / "big.png").c_str(), 0, px.data(), 0, nullptr));
  }
  const CommandRun r = Stereogram(dir, {dir / "big.png", "-o", dir / "big-a4.png", "--paper", "a4", "--seed", "1"});
  ASSERT_EQ(r.Status, 0) << r.Out;
  EXPECT_NE(r.Out.find("2480 x 3508 dots"), std::string::npos) << r.Out;
  EXPECT_LT(r.PeakKb, 300 * 1024) << "peak resident memory " << r.PeakKb / 1024 << " MB";
  std::printf("peak resident memory for a %d x %d map to A4: %ld MB\n", side, side, r.PeakKb / 1024);
}

// Crossed eyes see depth inside out, so --cross turns the depth round:
// the picture of a map is that of the map turned round by hand, and with
// --invert (a white-far map) that of the map as it is, turned round.
TEST(StereogramInputs, CrossTurnsTheDepthRoundAndInvertStillMeansWhiteFar) {
  TempFolder dir;
  WriteFile(dir / "map.pgm", Pgm(300, 200, [](int x, int y) { return Sphere(x, y, 300, 200); }));
  WriteFile(dir / "turned.pgm", Pgm(300, 200, [](int x, int y) { return 255 - Sphere(x, y, 300, 200); }));
  const auto make = [&](const std::string& in, std::vector<std::string> extra, const std::string& out) {
    std::vector<std::string> args = {dir / in, "-o", dir / out, "--seed", "8", "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(Stereogram(dir, args).Status, 0) << out;
    return ReadText(dir / out);
  };
  const std::string plain = make("map.pgm", {}, "plain.png");
  EXPECT_EQ(make("map.pgm", {"--cross"}, "cross.png"), make("turned.pgm", {}, "turned.png"));
  EXPECT_EQ(make("turned.pgm", {"--cross", "--invert"}, "both.png"), make("map.pgm", {"--cross"}, "cross2.png"));
  EXPECT_NE(make("map.pgm", {"--cross"}, "cross3.png"), plain);
}

}  // namespace
}  // namespace px::rlekit::test
