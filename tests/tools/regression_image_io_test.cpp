// Image headers that declare a huge picture in a few bytes, found by the
// image reader fuzzer: the reader used to take gigabytes (1 GB for the PGM,
// a 2 GB buffer for the PNG) before noticing that the pixels were missing.
// Now they are refused at once, and a big picture that really is there is
// still read.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "image_input/grey_image.h"
#include "rlekit/image_io.h"
#include "rlekit_test_util.h"

namespace px::rlekit {
namespace {

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string Chunk(const std::string& type, const std::string& data) {
  const std::string td = type + data;
  const uint32_t crc = Crc32(td);
  return Be32(static_cast<uint32_t>(data.size())) + td + Be32(static_cast<uint32_t>(crc));
}

// A PNG header of the given size, 16-bit RGBA, with an empty image stream.
std::string PngHeaderOnly(uint32_t w, uint32_t h) {
  std::string ihdr = Be32(w) + Be32(h) + std::string("\x10\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
         Chunk("IEND", "");
}

TEST(RegressionImageIo, HugeDeclaredSizesAreRefusedBeforeMemoryIsTaken) {
  test::TempFolder dir;
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Reason;
  } cases[] = {
      {"huge.pgm", "P5 16385 16384 255\n", "too large: 16385 x 16384, at most 16384 on a side and 268435456 pixels"},
      {"largest.pgm", "P5 16384 16384 65535\n", "ends before all its pixels"},
      {"binary.pgm", "P5 4000 4000 255\n" + std::string(1000, '\x7f'), "ends before all its pixels"},
      {"text.pgm", "P2 4000 4000 255\n1 2 3\n", "ends before all its pixels"},
      {"colour.ppm", "P6 9000 9000 65535\n" + std::string(100, '\0'), "ends before all its pixels"},
      {"huge.png", PngHeaderOnly(16384, 16385), "too large: 16384 x 16385"},
      // The largest size taken, with no pixels: only the rows read take memory.
      {"largest.png", PngHeaderOnly(16384, 16384), "is not a readable PNG image"},
      // Sides beyond the limit, with more data than the header the tool
      // reads first: the real cause, not a "damaged header".
      {"wide.pgm", "P5 # made\n20000 20000 255\n" + std::string(300000, '\x7f'), "too large: 20000 x 20000"},
      {"wide.png", PngHeaderOnly(20000, 20000) + std::string(300000, '\0'), "too large: 20000 x 20000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Put(dir / c.Name, c.Bytes);
    image::GreyImage image;
    std::string error;
    EXPECT_FALSE(image::ReadGreyImage(dir / c.Name, image, error));
    EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    EXPECT_TRUE(image.Level.empty());
  }
}

TEST(RegressionImageIo, ABigPictureThatIsThereIsStillRead) {
  test::TempFolder dir;
  const int w = 2048, h = 1024;
  Put(dir / "big.pgm", "P5 " + std::to_string(w) + " " + std::to_string(h) + " 255\n" + std::string(w * h, '\x80'));
  image::GreyImage image;
  std::string error;
  ASSERT_TRUE(image::ReadGreyImage(dir / "big.pgm", image, error)) << error;
  EXPECT_EQ(image.Width, w);
  EXPECT_EQ(image.Height, h);
  EXPECT_EQ(image.Level.back(), 128);
  EXPECT_EQ(image.Max, 255);
}

}  // namespace
}  // namespace px::rlekit
