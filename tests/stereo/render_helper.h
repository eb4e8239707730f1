// Builds a stereogram with the library into memory (as a PGM) and reads the
// dots back, for the quality checks.
#pragma once

#include <gtest/gtest.h>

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

// The dots of the picture: 0 black, 1 white.
inline Dots Render(const Depth& d, const StereogramSettings& s) {
  DepthMap map;
  map.Width = d.Width;
  map.Height = d.Height;
  map.Z = d.Z;
  RasterInfo info;
  info.Width = s.Width;
  info.Height = s.Height;
  const auto encoder = MakePnmEncoder(info);
  MemorySink sink;
  std::string error;
  EXPECT_TRUE(RenderStereogram(map, s, *encoder, sink, {}, error)) << error;
  const std::string header = "P5\n" + std::to_string(s.Width) + " " + std::to_string(s.Height) + "\n255\n";
  Dots p;
  p.Width = s.Width;
  p.Height = s.Height;
  EXPECT_EQ(sink.Bytes.size(), header.size() + static_cast<std::size_t>(s.Width) * s.Height);
  EXPECT_EQ(std::string(sink.Bytes.begin(), sink.Bytes.begin() + static_cast<long>(header.size())), header);
  for (std::size_t i = header.size(); i < sink.Bytes.size(); ++i) p.V.push_back(sink.Bytes[i] ? 1 : 0);
  p.V.resize(static_cast<std::size_t>(s.Width) * s.Height);
  return p;
}

}  // namespace px::stereo::test
