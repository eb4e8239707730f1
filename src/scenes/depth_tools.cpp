/*
 * Changes a depth picture in place: a separable blur, a levels curve and an inversion. The blur
 * works on a float copy of the levels and rounds back to 16 bits once, at the end. Levels come
 * from text through ParseLevels, and ApplyLevels then turns them into a table with one entry for
 * each possible level.
 */
#include "scenes/depth_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace px::scenes {

namespace {

// One pass of a normalised kernel along lines of n values, step apart,
// the edge value continued outside.
void BlurLine(const float* in, float* out, int n, const std::vector<double>& kernel) {
  // The kernel holds only the centre and one side; each further weight is used for both neighbours
  // at that distance. in and out must not overlap, since later values still read earlier inputs.
  const int reach = static_cast<int>(kernel.size()) - 1;
  for (int i = 0; i < n; ++i) {
    double sum = kernel[0] * in[i];
    for (int k = 1; k <= reach; ++k) sum += kernel[k] * (in[std::max(i - k, 0)] + in[std::min(i + k, n - 1)]);
    out[i] = static_cast<float>(sum);
  }
}

bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The whole text has to be used up, so "0.5x" fails, as do "inf" and "nan".
  return end == text.c_str() + text.size() && std::isfinite(value);
}

}  // namespace

void GaussianBlur(DepthImage& image, double radius) {
  // Written as a negated comparison so that a NaN radius also leaves the picture alone.
  if (!(radius >= 0.5) || image.Width < 1 || image.Height < 1) return;
  const int reach = static_cast<int>(std::ceil(radius));
  const double sigma = radius / 3;
  std::vector<double> kernel(reach + 1);
  double total = 0;
  for (int k = 0; k <= reach; ++k) {
    kernel[k] = std::exp(-0.5 * k * k / (sigma * sigma));
    // Weights beside the centre count twice because they apply on both sides. Radius 1 gives 1 and
    // about 0.011, a total of about 1.022; after the division the weights add up to 1, so a flat
    // area keeps its level.
    total += k == 0 ? kernel[k] : 2 * kernel[k];
  }
  for (double& k : kernel) k /= total;

  const int w = image.Width, h = image.Height;
  std::vector<float> values(image.Z.begin(), image.Z.end());
  std::vector<float> line(std::max(w, h)), done(std::max(w, h));
  for (int y = 0; y < h; ++y) {
    float* row = values.data() + std::size_t(y) * w;
    // The row is copied out first because BlurLine writes its result straight back into the row.
    std::copy(row, row + w, line.begin());
    BlurLine(line.data(), row, w, kernel);
  }
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) line[y] = values[std::size_t(y) * w + x];
    BlurLine(line.data(), done.data(), h, kernel);
    for (int y = 0; y < h; ++y) values[std::size_t(y) * w + x] = done[y];
  }
  for (std::size_t i = 0; i < values.size(); ++i)
    image.Z[i] = static_cast<uint16_t>(std::clamp(std::lround(values[i]), 0L, long{NearLevel}));
}

bool ParseLevels(const std::string& text, Levels& levels, std::string& error) {
  if (text == "auto") {
    levels = Levels{};
    levels.Auto = true;
    return true;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = text.find(':', start);
    // For the last part colon is npos, and the huge length makes substr take the rest of the text.
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // Parsed into a local value, so levels stays untouched when any check fails.
  Levels read;
  const bool numbers = (parts.size() == 2 || parts.size() == 3) && ParseNumber(parts[0], read.Low) &&
                       ParseNumber(parts[1], read.High) && (parts.size() == 2 || ParseNumber(parts[2], read.Gamma));
  if (!numbers) {
    error = "levels \"" + text + "\" are not LOW:HIGH, LOW:HIGH:GAMMA or auto";
    return false;
  }
  if (!(read.Low >= 0 && read.Low < read.High && read.High <= 1)) {
    error = "levels \"" + text + "\" need 0 <= LOW < HIGH <= 1";
    return false;
  }
  if (!(read.Gamma > 0)) {
    error = "levels \"" + text + "\" need a GAMMA above 0";
    return false;
  }
  levels = read;
  return true;
}

void ApplyLevels(DepthImage& image, const Levels& levels) {
  if (image.Z.empty()) return;
  double low = levels.Low, high = levels.High, gamma = levels.Gamma;
  if (levels.Auto) {
    const auto [lo, hi] = std::minmax_element(image.Z.begin(), image.Z.end());
    // With a single level high - low would be 0, and the division below needs it above 0.
    if (*lo == *hi) return;
    low = double(*lo) / NearLevel;
    high = double(*hi) / NearLevel;
    gamma = 1;
  }
  // One table entry per level: the whole picture is a look-up.
  std::vector<uint16_t> table(NearLevel + 1);
  for (int v = 0; v <= NearLevel; ++v) {
    // With 0.25:0.75:2, a level at half depth gives t = 0.5 and comes out at about 0.707; anything
    // at 0.25 or below becomes 0.
    const double t = std::clamp((double(v) / NearLevel - low) / (high - low), 0.0, 1.0);
    table[v] = LevelOf(gamma == 1 ? t : std::pow(t, 1 / gamma));
  }
  for (uint16_t& z : image.Z) z = table[z];
}

void Invert(DepthImage& image) {
  for (uint16_t& z : image.Z) z = static_cast<uint16_t>(NearLevel - z);
}

}  // namespace px::scenes
