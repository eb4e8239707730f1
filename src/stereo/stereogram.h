// A whole single-image random-dot stereogram: depth map in, encoded picture
// out, rows built in parallel and put out in order as they are done.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "stereo/byte_sink.h"
#include "stereo/depth_map.h"
#include "stereo/geometry.h"
#include "stereo/raster_encoder.h"

namespace px::stereo {

struct StereogramSettings {
  Geometry Geo;
  int Width = 0;                 // output size in dots
  int Height = 0;
  Scaling DepthScaling = Scaling::Bilinear;
  bool InvertDepth = false;      // the map's white is far
  bool Cross = false;            // for cross-eyed viewing
  bool HiddenSurface = true;
  uint8_t Density = 125;         // white dots of 256
  uint64_t Seed = 0;
  int Threads = 1;
};

// Rows of the picture are built and encoded this many at a time; the number
// depends on the width only, so the output never depends on the threads.
int BandRows(int width);

// Builds the picture and writes it through the encoder to the sink. progress
// (may be empty) is called on the calling thread with the rows put out so
// far. False when the sink refused bytes or memory ran out; error says which.
bool RenderStereogram(const DepthMap& map, const StereogramSettings& settings, RasterEncoder& encoder,
                      ByteSink& sink, const std::function<void(int rowsDone)>& progress, std::string& error);

}  // namespace px::stereo
