// Builds a stereogram with the library into memory (as a PGM) and reads the
// dots back, for the quality checks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "picture_check.h"
#include "stereo/stereogram.h"

namespace px::stereo::test {

inline StereogramSettings SettingsFor(const Depth& d, const View& v, uint64_t seed) {
  StereogramSettings s;
  s.Geo.Dpi = v.Dpi;
  s.Geo.EyeInches = v.EyeInches;
  s.Geo.Mu = v.Mu;
  s.Width = d.Width;
  s.Height = d.Height;
  s.Seed = seed;
  s.Threads = 4;
  return s;
}

// The pixels of the picture, through a PGM or PPM in memory: 0 or 1 for
// black and white dots, the grey level, or 0xRRGGBB.
inline Dots Render(const Depth& d, const StereogramSettings& s) {
  DepthMap map;
  map.Width = d.Width;
  map.Height = d.Height;
  for (float z : d.Z) map.Z.push_back(static_cast<uint16_t>(std::lround(std::clamp(z, 0.0f, 1.0f) * map.Max)));
  const RasterInfo info = PictureRaster(s);
  const auto encoder = MakePnmEncoder(info);
  MemorySink sink;
  std::string error;
  EXPECT_TRUE(RenderStereogram(map, s, *encoder, sink, {}, error)) << error;
  const bool rgb = info.Format == PixelFormat::Rgb8;
  const std::string header =
      (rgb ? "P6\n" : "P5\n") + std::to_string(info.Width) + " " + std::to_string(info.Height) + "\n255\n";
  const std::size_t n = static_cast<std::size_t>(info.Width) * info.Height;
  EXPECT_EQ(sink.Bytes.size(), header.size() + n * (rgb ? 3 : 1));
  EXPECT_EQ(std::string(sink.Bytes.begin(), sink.Bytes.begin() + static_cast<long>(header.size())), header);
  Dots p;
  p.Width = info.Width;
  p.Height = info.Height;
  p.V.resize(n);
  const uint8_t* b = sink.Bytes.data() + header.size();
  for (std::size_t i = 0; i < n && header.size() + (i + 1) * (rgb ? 3 : 1) <= sink.Bytes.size(); ++i) {
    if (rgb) p.V[i] = static_cast<uint32_t>(b[3 * i]) << 16 | static_cast<uint32_t>(b[3 * i + 1]) << 8 | b[3 * i + 2];
    else p.V[i] = info.Format == PixelFormat::Bilevel ? (b[i] ? 1 : 0) : b[i];
  }
  return p;
}

}  // namespace px::stereo::test
