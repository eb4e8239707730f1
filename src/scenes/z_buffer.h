// The depth buffer of the model renderer: triangles with a depth key at each
// vertex, rasterised by the exact coverage rule of triangle_raster.h, the
// largest key (the nearest surface) kept at every pixel. Bands of rows are
// drawn by worker threads; within a band triangles go in their order, so the
// result is the same for any number of threads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "scenes/triangle_raster.h"

namespace px::scenes {

// Picture position of a vertex and its key: linear across the picture (the
// renderer passes view depth for parallel views, 1 / distance for
// perspective), larger is nearer.
struct KeyedVertex {
  SnappedPoint At;
  float Key = 0;
};

struct KeyBuffer {
  int Width = 0;
  int Height = 0;
  std::vector<float> Key;       // per pixel; meaningful where Covered
  std::vector<uint8_t> Covered; // 1 where some triangle covers the pixel
};

// Triangles whose indices are out of range are skipped. threads below 1 is 1.
KeyBuffer RasteriseKeys(const std::vector<KeyedVertex>& vertices,
                        const std::vector<std::array<uint32_t, 3>>& triangles, int width, int height,
                        int threads);

}  // namespace px::scenes
