// The common currency of the scenes library: a depth picture of 16-bit
// levels, 0 on the far plane .. 65535 on the near plane, row by row, so a
// depth made here reaches the stereogram generator without losing precision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace px::scenes {

constexpr uint16_t FarLevel = 0;
constexpr uint16_t NearLevel = 65535;

struct DepthImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint16_t> Z;  // Width * Height levels, the top row first

  DepthImage() = default;
  // A picture of the given size on the far plane.
  DepthImage(int width, int height)
      : Width(width), Height(height), Z(static_cast<std::size_t>(width) * height, FarLevel) {}

  uint16_t At(int x, int y) const { return Z[static_cast<std::size_t>(y) * Width + x]; }
  uint16_t& At(int x, int y) { return Z[static_cast<std::size_t>(y) * Width + x]; }
};

// A depth fraction (0 far .. 1 near, clamped) as a level.
inline uint16_t LevelOf(double depth) {
  if (!(depth > 0)) return FarLevel;  // NaN too
  if (depth >= 1) return NearLevel;
  return static_cast<uint16_t>(depth * NearLevel + 0.5);
}

}  // namespace px::scenes
