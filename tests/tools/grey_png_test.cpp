// The quick reader of plain grey PNGs against what libpng writes: every row
// filter at both depths gives back the samples written, and anything it does
// not handle (transparency, damage) reads exactly as libpng reads it.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_input/grey_image.h"
#include "image_input/grey_png.h"
#include "image_input/quick_grey_image.h"
#include "support/temp_dir.h"

namespace px::image {
namespace {

struct Picture {
  int Width = 0, Height = 0, Depth = 8;
  std::vector<uint16_t> Samples;
};

// Smooth ramps with noise in them, so that every filter has work to do.
Picture Make(int w, int h, int depth) {
  Picture p{w, h, depth, {}};
  uint32_t seed = 12345;
  const uint32_t top = depth == 16 ? 65535 : 255;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      p.Samples.push_back(static_cast<uint16_t>(((x * 7 + y * 3) * (top / 64) + (seed >> 16) % 17) % (top + 1)));
    }
  return p;
}

// Written by libpng with the filters asked for; a grey level may be named
// transparent.
std::vector<uint8_t> WritePng(const Picture& p, int filters, int transparent = -1, bool interlaced = false) {
  std::FILE* f = std::tmpfile();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, p.Width, p.Height, p.Depth, PNG_COLOR_TYPE_GRAY,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_buffer_size(png, 1024);  // image data in chunks of 1 KB: a large picture has several
  png_set_filter(png, 0, filters);
  if (transparent >= 0) {
    png_color_16 c{};
    c.gray = static_cast<png_uint_16>(transparent);
    png_set_tRNS(png, info, nullptr, 0, &c);
  }
  png_write_info(png, info);
  const int bytes = p.Depth / 8;
  std::vector<uint8_t> row(static_cast<std::size_t>(p.Width * bytes));
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
  for (int y = 0; y < p.Height; ++y) {
    for (int x = 0; x < p.Width; ++x) {
      const uint16_t v = p.Samples[static_cast<std::size_t>(y * p.Width + x)];
      if (bytes == 1) row[x] = static_cast<uint8_t>(v);
      else {
        row[2 * x] = static_cast<uint8_t>(v >> 8);
        row[2 * x + 1] = static_cast<uint8_t>(v);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::vector<uint8_t> out(static_cast<std::size_t>(std::ftell(f)));
  std::rewind(f);
  EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
  std::fclose(f);
  return out;
}

class GreyPng : public testing::Test {
 protected:
  std::string Save(const std::vector<uint8_t>& bytes) {
    const std::string path = (Temp.Path() / ("p" + std::to_string(++Count) + ".png")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  px::test::TempDir Temp;
  int Count = 0;
};

TEST_F(GreyPng, EveryFilterAtBothDepthsGivesBackTheSamples) {
  const struct {
    const char* Name;
    int Filters;
  } filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                 {"average", PNG_FILTER_AVG}, {"paeth", PNG_FILTER_PAETH}, {"all", PNG_ALL_FILTERS}};
  for (int depth : {8, 16})
    for (const auto& f : filters)
      for (int w : {1, 2, 37}) {
        SCOPED_TRACE(std::string(f.Name) + ", " + std::to_string(depth) + " bits, " + std::to_string(w) + " wide");
        const Picture p = Make(w, 9, depth);
        const std::vector<uint8_t> file = WritePng(p, f.Filters);
        GreyImage quick;
        ASSERT_TRUE(DecodeGreyPng(file.data(), file.size(), quick));
        EXPECT_EQ(quick.Width, w);
        EXPECT_EQ(quick.Height, 9);
        EXPECT_EQ(quick.Max, depth == 16 ? 65535 : 255);
        EXPECT_EQ(quick.Level, p.Samples);
        if (depth == 8) {  // kept a byte a sample, unfiltered straight into place
          GreyImage narrow;
          ASSERT_TRUE(DecodeGreyPng(file.data(), file.size(), narrow, NarrowSamples::Keep));
          EXPECT_EQ(std::vector<uint16_t>(narrow.Bytes.begin(), narrow.Bytes.end()), p.Samples);
        }
        GreyImage read;
        std::string error;
        ASSERT_TRUE(ReadGreyImage(Save(file), read, error)) << error;
        EXPECT_EQ(read.Level, p.Samples);
      }
}

// Asked to keep 8-bit samples narrow, every reader hands the same samples
// over a byte each: the quick reader (one image data chunk or several),
// libpng (an interlaced file) and the PGM reader; 16-bit ones stay wide.
TEST_F(GreyPng, EightBitSamplesKeptNarrowAreTheSamples) {
  const Picture small = Make(37, 9, 8), large = Make(300, 200, 8), wide = Make(37, 9, 16);
  std::vector<uint8_t> pgm = {'P', '5', '\n', '3', '7', ' ', '9', '\n', '2', '5', '5', '\n'};
  for (uint16_t v : small.Samples) pgm.push_back(static_cast<uint8_t>(v));
  const struct {
    const char* Name;
    const Picture& Source;
    std::vector<uint8_t> File;
    std::string Extension;
  } cases[] = {
      {"one chunk", small, WritePng(small, PNG_ALL_FILTERS), ".png"},
      {"several chunks", large, WritePng(large, PNG_ALL_FILTERS), ".png"},
      {"interlaced", large, WritePng(large, PNG_ALL_FILTERS, -1, true), ".png"},
      {"PGM", small, pgm, ".pgm"},
      {"16 bits", wide, WritePng(wide, PNG_ALL_FILTERS), ".png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = (Temp.Path() / (std::string("n") + std::to_string(++Count) + c.Extension)).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.File.data()),
                                                static_cast<std::streamsize>(c.File.size()));
    GreyImage read;
    std::string error;
    ASSERT_TRUE(ReadGreyImage(path, read, error, NarrowSamples::Keep)) << error;
    EXPECT_EQ(read.Width, c.Source.Width);
    EXPECT_EQ(read.Height, c.Source.Height);
    if (c.Source.Depth == 16) {
      EXPECT_TRUE(read.Bytes.empty());
      EXPECT_EQ(read.Level, c.Source.Samples);
      continue;
    }
    EXPECT_EQ(read.Max, 255);
    EXPECT_TRUE(read.Level.empty());
    EXPECT_EQ(std::vector<uint16_t>(read.Bytes.begin(), read.Bytes.end()), c.Source.Samples);
  }
}

TEST_F(GreyPng, TransparencyIsLeftToLibpng) {
  const Picture p = Make(5, 3, 8);
  const std::vector<uint8_t> file = WritePng(p, PNG_ALL_FILTERS, p.Samples[0]);
  GreyImage quick;
  EXPECT_FALSE(DecodeGreyPng(file.data(), file.size(), quick));
  EXPECT_TRUE(quick.Level.empty());
  GreyImage read;
  std::string error;
  ASSERT_TRUE(ReadGreyImage(Save(file), read, error)) << error;
  // Grey with a transparent level becomes 16-bit luminance over black.
  EXPECT_EQ(read.Max, 65535);
  EXPECT_EQ(read.Level[0], 0);
  EXPECT_EQ(read.Level[1], p.Samples[1] * 257);
}

TEST_F(GreyPng, DamageIsLeftToLibpngWhichRefusesIt) {
  const Picture p = Make(40, 30, 16);
  const std::vector<uint8_t> good = WritePng(p, PNG_ALL_FILTERS);
  std::size_t idat = 8;
  while (std::string(good.begin() + idat + 4, good.begin() + idat + 8) != "IDAT")
    idat += 12 + (good[idat] << 24 | good[idat + 1] << 16 | good[idat + 2] << 8 | good[idat + 3]);
  std::vector<uint8_t> flipped = good;  // one bit of the image data: the chunk's CRC no longer matches
  flipped[idat + 20] ^= 0x10;
  std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(idat + 30));  // ends in the data
  std::vector<uint8_t> noEnd(good.begin(), good.end() - 12);                             // no IEND
  for (const auto& [name, bytes] : {std::pair{"flipped bit", flipped}, std::pair{"cut short", cut}}) {
    SCOPED_TRACE(name);
    GreyImage quick;
    EXPECT_FALSE(DecodeGreyPng(bytes.data(), bytes.size(), quick));
    GreyImage read;
    std::string error;
    const std::string path = Save(bytes);
    EXPECT_FALSE(ReadGreyImage(path, read, error));
    EXPECT_EQ(error.rfind("'" + path + "' is not a readable PNG image", 0), 0u) << error;
  }
  // Without its end marker the file is refused as libpng refuses it.
  GreyImage quick, read;
  std::string error;
  EXPECT_FALSE(DecodeGreyPng(noEnd.data(), noEnd.size(), quick));
  EXPECT_FALSE(ReadGreyImage(Save(noEnd), read, error));
}

// The readers built into parallaxor-stereogram (no libpng, no libjpeg) read
// the usual maps themselves, refuse what the header already refuses, and
// leave every other PNG and JPEG to the full readers, never reading one
// wrongly.
TEST_F(GreyPng, TheBuiltInReadersTakeTheUsualMapsAndLeaveTheRest) {
  const Picture p8 = Make(37, 9, 8), p16 = Make(37, 9, 16);
  const std::vector<uint8_t> plain = WritePng(p8, PNG_ALL_FILTERS);
  std::vector<uint8_t> colour = plain;  // the header says RGB: what follows is never looked at
  colour[25] = 2;
  std::vector<uint8_t> huge = plain;  // 20000 dots wide
  huge[16] = 0, huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;
  std::vector<uint8_t> damaged = plain;
  damaged[plain.size() - 20] ^= 0x10;
  std::vector<uint8_t> pgm = {'P', '5', ' ', '3', '7', ' ', '9', ' ', '2', '5', '5', '\n'};
  for (uint16_t v : p8.Samples) pgm.push_back(static_cast<uint8_t>(v));
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\n'};
  const struct {
    const char* Name;
    std::vector<uint8_t> File;
    QuickRead Result;
    const Picture* Samples;  // when read
    const char* Message;     // the start of the error, when refused
  } cases[] = {
      {"plain grey, 8 bits", plain, QuickRead::Done, &p8, nullptr},
      {"plain grey, 16 bits", WritePng(p16, PNG_ALL_FILTERS), QuickRead::Done, &p16, nullptr},
      {"PGM", pgm, QuickRead::Done, &p8, nullptr},
      {"interlaced", WritePng(p8, PNG_ALL_FILTERS, -1, true), QuickRead::Other, nullptr, nullptr},
      {"transparency", WritePng(p8, PNG_ALL_FILTERS, 3), QuickRead::Other, nullptr, nullptr},
      {"damaged", damaged, QuickRead::Other, nullptr, nullptr},
      {"colour", colour, QuickRead::Other, nullptr, nullptr},
      {"JPEG", jpeg, QuickRead::Other, nullptr, nullptr},
      {"too large", huge, QuickRead::Failed, nullptr, "too large: 20000 x 9"},
      {"not a picture", text, QuickRead::Failed, nullptr, "is neither a PNG, a PGM/PPM nor a JPEG image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Save(c.File);
    GreyImage read;
    std::string error;
    ASSERT_EQ(ReadQuickGreyImage(path, read, error), c.Result) << error;
    if (c.Samples) {
      EXPECT_EQ(read.Width, c.Samples->Width);
      EXPECT_EQ(read.Level, c.Samples->Samples);
    }
    if (c.Message) {
      EXPECT_NE(error.find(c.Message), std::string::npos) << error;
      EXPECT_NE(error.find(path), std::string::npos) << error;
      // The full reader says the same.
      std::string full;
      EXPECT_FALSE(ReadGreyImage(path, read, full));
      EXPECT_EQ(full, error);
    }
  }
}

}  // namespace
}  // namespace px::image
