// A depth picture in memory and the sampler that scales it to the output:
// fitted whole into the output, centred, the rest at the far plane.
#pragma once

#include <cstdint>
#include <vector>

namespace px::stereo {

// Depth per sample, 0 far .. 1 near, row by row.
struct DepthMap {
  int Width = 0;
  int Height = 0;
  std::vector<float> Z;
};

enum class Scaling { Bilinear, Nearest };

// Turns the depth map into rows of quantised depth levels of the output's
// size. Read-only after construction, so threads share one.
class DepthSampler {
 public:
  // invert reads the map the other way (1 far, 0 near); cross turns the whole
  // scene over for cross-eyed viewing, the empty border included. With
  // across > 1 every row is sampled that many times finer across (for
  // oversampling); the fit is that of the width x height picture.
  DepthSampler(const DepthMap& map, int width, int height, Scaling scaling, bool invert, bool cross, int across = 1);

  // Levels 0..MaxLevel of output row y, width x across values. scratch is
  // working space.
  void Row(int y, uint16_t* levels, std::vector<float>& scratch) const;

 private:
  const DepthMap& Map_;
  int Width_ = 0;  // samples a row: the width times across
  int Height_ = 0;
  Scaling Scaling_ = Scaling::Bilinear;
  bool Flip_ = false;        // the map's values turned over
  uint16_t Outside_ = 0;     // level of the border around the fitted area
  int FitX_ = 0, FitY_ = 0, FitW_ = 0, FitH_ = 0;  // the fitted area in the output
  std::vector<int32_t> SrcX_;                       // per fitted column: left source sample
  std::vector<float> WeightX_;                      // per fitted column: weight of the right one
};

}  // namespace px::stereo
