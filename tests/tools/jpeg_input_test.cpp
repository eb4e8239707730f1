// JPEG depth maps and textures: JPEGs made here with libjpeg-turbo, read back
// through the image reader's dispatch and the colour decoder.
#include "image_input/grey_image.h"
#include "image_input/jpeg_input.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdio>
#include <string>
#include <vector>

#include "rlekit/image_io.h"
#include "tools/rlekit_test_util.h"

namespace px::rlekit {
namespace {

// A 16 x 8 JPEG whose left and right 8 x 8 blocks are flat colours, so the
// compression keeps them within a level or two.
std::vector<uint8_t> TwoBlockJpeg(uint32_t left, uint32_t right, bool grey, bool progressive = false) {
  const int w = 16, h = 8;
  const int format = grey ? TJPF_GRAY : TJPF_RGB;
  std::vector<uint8_t> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = x < 8 ? left : right;
      if (grey) {
        pixels.push_back(static_cast<uint8_t>(c));
      } else {
        pixels.push_back(static_cast<uint8_t>(c >> 16));
        pixels.push_back(static_cast<uint8_t>(c >> 8));
        pixels.push_back(static_cast<uint8_t>(c));
      }
    }
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int flags = TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0);
  EXPECT_EQ(tjCompress2(tj, pixels.data(), w, 0, h, format, &jpeg, &size, grey ? TJSAMP_GRAY : TJSAMP_444, 100,
                        flags),
            0)
      << tjGetErrorStr2(tj);
  std::vector<uint8_t> bytes(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST(JpegInput, ReadsGreyAndColourAsBrightness) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Jpeg;
    float Left, Right;
  };
  const Case cases[] = {
      {"grey", TwoBlockJpeg(51, 204, true), 0.2f, 0.8f},
      // Red and blue by their luminance, as PNG and PPM colour is read.
      {"colour", TwoBlockJpeg(0xFF0000, 0x0000FF, false), 0.299f, 0.114f},
      {"progressive", TwoBlockJpeg(0x000000, 0xFFFFFF, false, true), 0.0f, 1.0f},
  };
  test::TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir / (std::string(c.Name) + ".jpg");
    WriteBytes(path, c.Jpeg);
    image::GreyImage image;
    std::string error;
    ASSERT_TRUE(image::ReadGreyImage(path, image, error)) << error;
    ASSERT_EQ(image.Width, 16);
    ASSERT_EQ(image.Height, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x)
        EXPECT_NEAR(image.At(static_cast<std::size_t>(y * 16 + x)), x < 8 ? c.Left : c.Right, 2.5f / 255) << x << "," << y;
  }
}

TEST(JpegInput, DecodesColourForTextures) {
  const std::vector<uint8_t> jpeg = TwoBlockJpeg(0x20C040, 0xF08010, false);
  image::JpegPixels p;
  std::string error;
  ASSERT_TRUE(image::DecodeJpeg(jpeg, "t.jpg", 3, 100, 1000, p, error)) << error;
  ASSERT_EQ(p.Channels, 3);
  ASSERT_EQ(p.Samples.size(), 16u * 8 * 3);
  const uint8_t left[3] = {0x20, 0xC0, 0x40}, right[3] = {0xF0, 0x80, 0x10};
  for (int x = 0; x < 16; ++x)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p.Samples[(3 * 16 + x) * 3 + k], (x < 8 ? left : right)[k], 3) << x;
}

// The baseline frame header (FF C0, length, precision, height, width) of a
// JPEG made here, given another size.
std::vector<uint8_t> WithDeclaredSize(std::vector<uint8_t> jpeg, int width, int height) {
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8), jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8), jpeg[i + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

TEST(JpegInput, RefusesHugeDamagedAndForeignFiles) {
  const std::vector<uint8_t> good = TwoBlockJpeg(10, 250, true);
  // Cut inside the compressed pixels, which the library would fill in.
  std::vector<uint8_t> cut(good.begin(), good.end() - 6);
  std::vector<uint8_t> junk = {0xFF, 0xD8, 0xFF, 0x00, 0x11, 0x22, 0x33};
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Reason;
  };
  const Case cases[] = {
      // 65000 x 65000 would take 4 GB: refused from the header, at once.
      {"huge", WithDeclaredSize(good, 65000, 65000), "too large"},
      // One side beyond the 16384 the reader takes.
      {"too wide", WithDeclaredSize(good, 16385, 8), "too large"},
      // A size it takes, without the pixels to fill it.
      {"largest, empty", WithDeclaredSize(good, 16000, 16000), "damaged JPEG"},
      {"cut short", cut, "damaged JPEG"},
      {"not a JPEG", junk, "not a readable JPEG"},
  };
  test::TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir / "bad.jpg";
    WriteBytes(path, c.Bytes);
    image::GreyImage image;
    std::string error;
    EXPECT_FALSE(image::ReadGreyImage(path, image, error));
    EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace px::rlekit
