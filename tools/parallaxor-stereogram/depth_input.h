// The command's depth map: read from a grey-scale image (PNG, PGM/PPM, JPEG)
// or a .RLE picture (decoded once), from a file or standard input, or drawn
// from words or a 3D model at the picture's size; then blurred and levelled as asked, and saved if asked.
#pragma once

#include <functional>
#include <string>

#include "parallaxor-stereogram/job.h"
#include "stereo/depth_map.h"

namespace px::stereogram_tool {

struct InputFailure {
  int Status;  // the exit status: 1 for a .RLE picture that is not valid, 2 otherwise
  std::string Message;
};

// Where words or a model are drawn: the picture's size, its resolution (for
// lengths such as the bevel) and the threads to draw with.
struct SceneFrame {
  int Width = 0;
  int Height = 0;
  double Dpi = 96;
  int Threads = 1;
};

struct DepthInput {
  stereo::DepthMap Map;
  std::string From;  // for the summary line: "words in DejaVu Sans Bold", "a model"; empty for an image
};

// Size of a picture of words or a model when no size is asked for.
inline constexpr int DefaultSceneWidth = 1200;
inline constexpr int DefaultSceneHeight = 800;

// Reads or draws the depth; frame is asked only for words and models. An
// input of "-" is read from standard input (a file or a pipe): an image by
// its first bytes, otherwise a .RLE picture.
// Throws InputFailure with a message that names the file or option.
DepthInput ReadDepth(const Job& job, const std::function<SceneFrame()>& frame);

// Applies --blur and --levels and writes --save-depth. pictureScale is how
// many picture dots one sample of the map covers (blur radii are in dots).
// Throws InputFailure.
void AdjustDepth(const Job& job, double dpi, double pictureScale, stereo::DepthMap& map);

}  // namespace px::stereogram_tool
