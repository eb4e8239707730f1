#include "stereo/depth_map.h"

#include <algorithm>
#include <cmath>

#include "stereo/geometry.h"

namespace px::stereo {
namespace {

// Source coordinate of the centre of output sample i of n, over a source of
// m samples, as a left index and the weight of the next one.
void SourceOf(int i, int n, int m, Scaling scaling, int32_t& index, float& weight) {
  const double u = (i + 0.5) * m / n - 0.5;
  if (scaling == Scaling::Nearest) {
    index = static_cast<int32_t>(std::clamp<double>(std::floor(u + 0.5), 0, m - 1));
    weight = 0;
    return;
  }
  const double c = std::clamp<double>(u, 0, m - 1);
  index = std::min(static_cast<int32_t>(c), static_cast<int32_t>(m - 1));
  weight = static_cast<float>(c - index);
  if (index == m - 1) weight = 0;
}

}  // namespace

DepthSampler::DepthSampler(const DepthMap& map, int width, int height, Scaling scaling, bool invert, bool cross,
                           int across)
    : Map_(map),
      Width_(width * across),
      Height_(height),
      Scaling_(scaling),
      Flip_(invert != cross),
      Outside_(cross ? static_cast<uint16_t>(MaxLevel) : 0) {
  const double scale = std::min(static_cast<double>(width) / map.Width, static_cast<double>(height) / map.Height);
  FitW_ = std::clamp(static_cast<int>(std::lround(map.Width * scale)), 1, width);
  FitH_ = std::clamp(static_cast<int>(std::lround(map.Height * scale)), 1, height);
  FitX_ = (width - FitW_) / 2 * across;
  FitY_ = (height - FitH_) / 2;
  FitW_ *= across;
  SrcX_.resize(FitW_);
  WeightX_.resize(FitW_);
  for (int x = 0; x < FitW_; ++x) SourceOf(x, FitW_, map.Width, scaling, SrcX_[x], WeightX_[x]);
}

void DepthSampler::Row(int y, uint16_t* levels, std::vector<float>& scratch) const {
  if (y < FitY_ || y >= FitY_ + FitH_) {
    std::fill(levels, levels + Width_, Outside_);
    return;
  }
  int32_t sy = 0;
  float wy = 0;
  SourceOf(y - FitY_, FitH_, Map_.Height, Scaling_, sy, wy);
  // Blend the two source rows first, in level units and turned over if
  // asked, then sample across: the inner loop is a plain interpolation.
  const float* r0 = Map_.Z.data() + static_cast<std::size_t>(sy) * Map_.Width;
  const float* r1 = wy > 0 ? r0 + Map_.Width : r0;
  scratch.resize(static_cast<std::size_t>(Map_.Width) + 1);
  float* blend = scratch.data();
  const float top = static_cast<float>(MaxLevel);
  for (int x = 0; x < Map_.Width; ++x) {
    const float z = std::clamp(r0[x] + (r1[x] - r0[x]) * wy, 0.0f, 1.0f);
    blend[x] = (Flip_ ? 1.0f - z : z) * top + 0.5f;
  }
  blend[Map_.Width] = blend[Map_.Width - 1];
  std::fill(levels, levels + FitX_, Outside_);
  std::fill(levels + FitX_ + FitW_, levels + Width_, Outside_);
  uint16_t* out = levels + FitX_;
  const int32_t* srcX = SrcX_.data();
  const float* weight = WeightX_.data();
  for (int x = 0; x < FitW_; ++x) {
    const float a = blend[srcX[x]];
    out[x] = static_cast<uint16_t>(a + (blend[srcX[x] + 1] - a) * weight[x]);
  }
}

}  // namespace px::stereo
