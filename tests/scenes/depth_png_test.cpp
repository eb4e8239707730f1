// A depth picture written as a 16-bit grey PNG reads back level for level,
// through a writer, into memory and into a stream; a refusing writer is an
// error, not a short file called done.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

#include "scenes/depth_png.h"
#include "support/temp_dir.h"

namespace px::scenes::test {
namespace {

// Decodes with libpng's simplified reader, 16-bit grey as it was written.
bool Decode(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint16_t>& levels,
            bool& sixteenBitGrey) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  sixteenBitGrey = (image.format & PNG_FORMAT_FLAG_LINEAR) && !(image.format & PNG_FORMAT_FLAG_COLOR);
  image.format = PNG_FORMAT_LINEAR_Y;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  levels.assign(std::size_t(width) * height, 0);
  return png_image_finish_read(&image, nullptr, levels.data(), 0, nullptr) != 0;
}

DepthImage Ramp() {
  DepthImage d(300, 7);
  for (std::size_t i = 0; i < d.Z.size(); ++i) d.Z[i] = static_cast<uint16_t>(i * 31);  // every byte value in both halves
  d.Z.back() = NearLevel;
  return d;
}

TEST(DepthPng, ReadsBackLevelForLevel) {
  const DepthImage d = Ramp();
  const std::vector<uint8_t> bytes = EncodeDepthPng(d);
  int w = 0, h = 0;
  bool grey16 = false;
  std::vector<uint16_t> levels;
  ASSERT_TRUE(Decode(bytes, w, h, levels, grey16));
  EXPECT_TRUE(grey16);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 7);
  EXPECT_EQ(levels, d.Z);

  // The stream gets the same bytes.
  px::test::TempDir dir;
  std::FILE* file = std::fopen((dir / "d.png").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::string error;
  EXPECT_TRUE(WriteDepthPng(d, file, error)) << error;
  std::fclose(file);
  const std::string written = dir.Read("d.png");
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), bytes);
}

TEST(DepthPng, AWriterThatRefusesStopsTheWriting) {
  const DepthImage d = Ramp();
  int calls = 0;
  std::string error;
  const ByteWriter refuseThird = [&](const uint8_t*, std::size_t) { return ++calls < 3; };
  EXPECT_FALSE(WriteDepthPng(d, refuseThird, error));
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(error.empty());

  // A full disk, as a stream sees it.
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full) {
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(WriteDepthPng(d, full, error));
    std::fclose(full);
  }
  EXPECT_FALSE(WriteDepthPng(DepthImage{}, refuseThird, error));
  EXPECT_TRUE(EncodeDepthPng(DepthImage{}).empty());
}

}  // namespace
}  // namespace px::scenes::test
