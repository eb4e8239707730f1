#include "parallaxor-stereogram/depth_input.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "image_input/grey_image.h"
#include "rle/rle_decode.h"

namespace px::stereogram_tool {
namespace fs = std::filesystem;
namespace {

constexpr int ExitInvalid = 1;
constexpr int ExitError = 2;

bool IsRlePath(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".rle";
}

// The rows the viewer's reader hands over (every line VRepeat times), 0..63
// scaled to 0..1.
stereo::DepthMap ReadRle(const std::string& path) {
  rle::DecodedRle d;
  std::string error;
  if (!rle::DecodeRleFile(path, d, error, true)) throw InputFailure{ExitError, error};
  // The viewer's verdict: what it shows, the stereogram shows.
  if (!d.ViewerAccepts()) {
    std::string why = d.Checksum.Valid() ? "" : "checksum error";
    if (d.ViewerRefuses)
      for (const std::string& f : d.Faults) why += (why.empty() ? "" : "; ") + f;
    throw InputFailure{ExitInvalid, "'" + path + "' is not a valid .RLE picture: " + why};
  }
  const std::vector<rle::DepthRow> rows = d.HandOverRows();
  if (rows.empty()) throw InputFailure{ExitInvalid, "'" + path + "' holds no depth lines"};
  stereo::DepthMap map;
  map.Width = static_cast<int>(rle::DepthRow().size());
  map.Height = static_cast<int>(rows.size());
  map.Z.reserve(static_cast<std::size_t>(map.Width) * static_cast<std::size_t>(map.Height));
  for (const rle::DepthRow& row : rows)
    for (uint8_t v : row) map.Z.push_back(static_cast<float>(v) / 63.0f);
  return map;
}

}  // namespace

stereo::DepthMap ReadDepthInput(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw InputFailure{ExitError, "cannot read '" + path + "': it is a directory"};
  if (IsRlePath(path)) return ReadRle(path);
  image::GreyImage grey;
  std::string error;
  if (!image::ReadGreyImage(path, grey, error)) throw InputFailure{ExitError, error};
  stereo::DepthMap map;
  map.Width = grey.Width;
  map.Height = grey.Height;
  map.Z = std::move(grey.Level);
  return map;
}

}  // namespace px::stereogram_tool
