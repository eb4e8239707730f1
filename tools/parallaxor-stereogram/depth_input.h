// The command's input read into a depth map: a grey-scale image (PNG,
// PGM/PPM, JPEG) or a .RLE picture, decoded once.
#pragma once

#include <string>

#include "stereo/depth_map.h"

namespace px::stereogram_tool {

struct InputFailure {
  int Status;  // the exit status: 1 for a .RLE picture that is not valid, 2 otherwise
  std::string Message;
};

// Throws InputFailure with a message that names the file.
stereo::DepthMap ReadDepthInput(const std::string& path);

}  // namespace px::stereogram_tool
