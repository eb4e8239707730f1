// A depth picture in memory and the sampler that scales it to the output:
// fitted whole into the output and centred, the rest at the far plane, or
// (to fill) scaled to cover the output and cropped at its sides.
#pragma once

#include <cstdint>
#include <vector>

#include "stereo/sample_buffer.h"

namespace px::stereo {

// Depth per sample, 0 far .. Max near, row by row, at the bits the picture
// came with: two bytes a sample at most, so a map of 16384 x 16384 samples
// fits in half a gigabyte. The samples are in Z, or, for a map of at most
// 255 levels read from an 8-bit picture, one byte each in Z8 (Z empty): an
// A4 map at 300 DPI then takes 8.7 MB, not 17.4.
struct DepthMap {
  int Width = 0;
  int Height = 0;
  uint16_t Max = 65535;  // the sample of the near plane
  std::vector<uint16_t> Z;
  ByteSamples Z8;

  bool Narrow() const { return !Z8.empty(); }
  std::size_t Samples() const { return Narrow() ? Z8.size() : Z.size(); }
  uint16_t At(std::size_t i) const { return Narrow() ? Z8[i] : Z[i]; }
};

enum class Scaling { Bilinear, Nearest };

// How the map takes the output's shape when the two differ.
enum class Fit {
  Whole,  // all of the map, the rest of the output on the far plane
  Fill,   // the output covered, the map's overhanging sides cut off
};

// Turns the depth map into rows of quantised depth levels of the output's
// size. Read-only after construction, so threads share one.
class DepthSampler {
 public:
  // invert reads the map the other way (Max far, 0 near); cross turns the
  // whole scene over for cross-eyed viewing, the empty border included. With
  // across > 1 every row is sampled that many times finer across (for
  // oversampling); the fit is that of the width x height picture.
  DepthSampler(const DepthMap& map, int width, int height, Scaling scaling, bool invert, bool cross, int across = 1,
               Fit fit = Fit::Whole);

  // Levels 0..MaxLevel of output row y, width x across values. scratch is
  // working space.
  void Row(int y, uint16_t* levels, std::vector<float>& scratch) const;

 private:
  // The columns' shortcuts: groups where weights repeat, else runs where
  // columns share their samples (below).
  void FindGroups();
  void FindRuns();
  // The two source rows blended (r1 weighted wy) into level units, turned
  // over if asked: Map_.Width values.
  template <typename Sample>
  void BlendRows(const Sample* r0, const Sample* r1, float wy, float* blend) const;

  const DepthMap& Map_;
  int Width_ = 0;  // samples a row: the width times across
  int Height_ = 0;
  Scaling Scaling_ = Scaling::Bilinear;
  bool Flip_ = false;        // the map's values turned over
  uint16_t Outside_ = 0;     // level of the border around the fitted area
  // The scaled map's place in the output (it may reach beyond it when it
  // fills), and the part of the output it covers.
  int FitX_ = 0, FitY_ = 0, FitW_ = 0, FitH_ = 0;
  int ShownX0_ = 0, ShownX1_ = 0, ShownY0_ = 0, ShownY1_ = 0;
  std::vector<int32_t> SrcX_;     // per shown column: left source sample
  std::vector<float> WeightX_;    // per shown column: weight of the right one
  std::vector<float> Value_;      // per sample value: its depth, 0..1
  // Per sample value, for maps of at most 256 values: a row blended with
  // itself, in level units and turned over if asked (what BlendRows makes
  // of it at weight 0).
  std::vector<float> Whole_;
  // Oversampled, or from a map a whole number of times narrower, the shown
  // columns fall in groups that share their two source samples and repeat
  // the same weights; Groups_ such groups start at shown column GroupStart_.
  int GroupStart_ = 0, Groups_ = 0;
  std::vector<float> GroupWeight_;
  // Else, scaled up at least four times but not by a whole factor: the runs
  // of shown columns that share their two source samples.
  struct Run {
    int First, Count;
  };
  std::vector<Run> Runs_;
  bool Unweighted_ = false;       // every shown column takes one sample whole
  std::vector<uint16_t> Level_;   // per sample value, when Unweighted_: its level
};

}  // namespace px::stereo
