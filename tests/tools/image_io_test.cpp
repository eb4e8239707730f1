// Reading depth images in the formats encode accepts, resampling, and the
// PNGs the tool writes.
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image_input/grey_image.h"
#include "rlekit/image_io.h"
#include "support/png_indices.h"
#include "support/temp_dir.h"

namespace px::rlekit {
namespace {
namespace fs = std::filesystem;

// Gives each test its own temporary folder and two writers that return the full path of the file
// made, so a case table can create its inputs while it is being built.
class ImageIo : public testing::Test {
 protected:

  // Takes the length from the string and opens in binary mode, so zero bytes and line ends reach
  // the file unchanged. An existing file of that name is replaced.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (Dir / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }

  // A 2 x 1 PNG of the given format through libpng's simple writer.
  std::string WritePng(const std::string& name, png_uint_32 format, const std::vector<uint16_t>& samples) {
    const std::string path = (Dir / name).string();
    // libpng's simple API needs the struct zeroed and the version set before use.
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = 2;
    img.height = 1;
    img.format = format;
    // Samples hold one value per channel, pixel after pixel. Formats without the linear flag take
    // bytes and linear ones 16-bit values, so the buffer has to match the format; the narrowed
    // copy is a named local because the pointer below must stay valid until the write.
    std::vector<uint8_t> bytes8(samples.begin(), samples.end());
    const void* buffer = (format & PNG_FORMAT_FLAG_LINEAR) ? static_cast<const void*>(samples.data())
                                                           : static_cast<const void*>(bytes8.data());
    // The first 0 keeps linear samples at 16 bits, the second means tightly packed rows.
    EXPECT_TRUE(png_image_write_to_file(&img, path.c_str(), 0, buffer, 0, nullptr)) << img.message;
    return path;
  }

  // Must stay declared before Dir, whose initialiser calls it: members are built in declaration
  // order.
  px::test::TempDir Temp;
  fs::path Dir = Temp.Path();
};

TEST_F(ImageIo, ReadsEveryAcceptedFormatAsBrightness) {
  struct Case {
    std::string Name;
    std::string Path;
    float Left, Right;
  };
  // Expected values are fractions of full scale: 0x33 is 51 / 255 = 0.2, and the big-endian pair
  // 80 00 is 32768 / 65535, about 0.5. Colours are weighted 0.299 red, 0.587 green, 0.114 blue.
  // Strings holding zero bytes are given their length, or they would end at the first one.
  const std::vector<Case> cases = {
      {"P2 8-bit", Write("a.pgm", "P2\n# comment\n2 1\n255\n0 255\n"), 0.0f, 1.0f},
      {"P5 8-bit", Write("b.pgm", std::string("P5 2 1 255\n") + '\x33' + '\xCC'), 0.2f, 0.8f},
      {"P5 16-bit", Write("c.pgm", std::string("P5\n2 1\n65535\n") + std::string("\x80\x00\xFF\xFF", 4)), 0.5f, 1.0f},
      {"P6 colour", Write("d.ppm", std::string("P6\n2 1\n255\n") + std::string("\xFF\x00\x00\x00\xFF\x00", 6)), 0.299f,
       0.587f},
      {"PNG grey", WritePng("e.png", PNG_FORMAT_GRAY, {0, 255}), 0.0f, 1.0f},
      {"PNG 16-bit grey", WritePng("f.png", PNG_FORMAT_LINEAR_Y, {0, 65535}), 0.0f, 1.0f},
      {"PNG colour", WritePng("g.png", PNG_FORMAT_RGB, {0, 0, 255, 255, 255, 255}), 0.114f, 1.0f},
      // Transparent parts lie far back: grey 255 with alpha 0 is black.
      {"PNG grey + alpha", WritePng("h.png", PNG_FORMAT_GA, {255, 0, 255, 255}), 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    image::GreyImage img;
    std::string error;
    ASSERT_TRUE(image::ReadGreyImage(c.Path, img, error)) << error;
    ASSERT_EQ(img.Width, 2);
    ASSERT_EQ(img.Height, 1);
    // The tolerance is about half an 8-bit step (1 / 255 is 0.0039), so a neighbouring level
    // fails.
    EXPECT_NEAR(img.At(0), c.Left, 0.002);
    EXPECT_NEAR(img.At(1), c.Right, 0.002);
  }
}

TEST_F(ImageIo, RefusesWhatIsNoImage) {
  struct Case {
    std::string Name;
    std::string Bytes;
  };
  // The short P5 promises 16 samples and brings two; the broken PNG has a valid signature with no
  // chunks behind it.
  for (const Case& c : {Case{"text", "hello\n"}, Case{"short P5", std::string("P5\n4 4\n255\n") + "\x01\x02"},
                        Case{"bad header", "P2\n-3 1\n255\n0 0 0\n"},
                        Case{"broken PNG", std::string("\x89PNG\r\n\x1A\n", 8) + "garbage"}}) {
    SCOPED_TRACE(c.Name);
    image::GreyImage img;
    std::string error;
    EXPECT_FALSE(image::ReadGreyImage(Write("x.img", c.Bytes), img, error));
    EXPECT_NE(error.find("x.img"), std::string::npos) << error;
  }
  image::GreyImage img;
  std::string error;
  EXPECT_FALSE(image::ReadGreyImage((Dir / "missing.png").string(), img, error));
}

TEST(Resample, AveragesTheAreaEachSampleCovers) {
  image::GreyImage img;
  img.Width = 3;
  img.Height = 1;
  img.Max = 2;
  img.Level = {0, 2, 0};
  // Two samples over three pixels: each covers one and a half.
  EXPECT_EQ(ResampleToDepth(img, 2, 1), (std::vector<uint8_t>{21, 21}));
  // Height 1 and Max 2 carry over. The second pair averages 0.5 of 2, and 0.25 * 63 = 15.75 rounds
  // to 16; with two rows asked for, the single row is repeated.
  img.Width = 4;
  img.Level = {2, 2, 0, 1};
  EXPECT_EQ(ResampleToDepth(img, 2, 1), (std::vector<uint8_t>{63, 16}));
  EXPECT_EQ(ResampleToDepth(img, 4, 2), (std::vector<uint8_t>{63, 63, 0, 32, 63, 63, 0, 32}));
}

TEST(DepthToGrey, ReadsBackAsTheSameDepth) {
  // Neighbouring depths lie about 255 / 63 = 4.05 greys apart, so rounding to a whole grey still
  // leads back: grey 4 gives 4 * 63 / 255 = 0.99, depth 1.
  for (int d = 0; d < 64; ++d) {
    image::GreyImage img;
    img.Width = img.Height = 1;
    img.Max = 255;
    img.Level = {DepthToGrey(static_cast<uint8_t>(d))};
    EXPECT_EQ(ResampleToDepth(img, 1, 1)[0], d);
  }
  EXPECT_EQ(DepthToGrey(63), 255);
  EXPECT_EQ(DepthToGrey(0), 0);
}

TEST_F(ImageIo, ScreenPngKeepsTheColourNumbersOverTheVgaPalette) {
  // Every colour in both nibbles of a byte, shifted on each row.
  auto screen = std::make_unique<Graphics::Framebuffer>();
  // The integer division moves the pattern on by one every three rows: rows 0 to 2 start with
  // colour 0, row 3 with colour 1. Odd shifts put the odd colours in even columns.
  for (int y = 0; y < Graphics::Height; ++y)
    for (int x = 0; x < Graphics::Width; ++x) (*screen)[y * Graphics::Width + x] = static_cast<uint8_t>((x + y / 3) % 16);
  // Has to be the only file this test puts in the folder, since the last check counts the entries.
  const std::string path = (Dir / "screen.png").string();
  std::string error;
  ASSERT_TRUE(WriteScreenPng(path, *screen, error)) << error;
  int w = 0, h = 0;
  std::vector<uint8_t> back;
  std::vector<px::test::PngColour> palette;
  ASSERT_TRUE(px::test::ReadPngIndices(path, w, h, back, error, &palette)) << error;
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_TRUE(back == std::vector<uint8_t>(screen->begin(), screen->end()));
  // Stops the test here on a short palette, before entries up to 15 are indexed.
  ASSERT_EQ(palette.size(), 16u);
  EXPECT_EQ(palette[0], (px::test::PngColour{0x00, 0x00, 0x00}));
  EXPECT_EQ(palette[6], (px::test::PngColour{0xAA, 0x55, 0x00})) << "brown";
  EXPECT_EQ(palette[9], (px::test::PngColour{0x55, 0x55, 0xFF}));
  EXPECT_EQ(palette[15], (px::test::PngColour{0xFF, 0xFF, 0xFF}));
  // Nothing but the target is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace px::rlekit
