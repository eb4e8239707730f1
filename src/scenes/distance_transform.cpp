#include "scenes/distance_transform.h"

#include <algorithm>

namespace px::scenes {

namespace {

constexpr float Far = 1e20f;

// One line: out[q] = min over p of (q - p)^2 + f[p]. v and z are working
// space of n and n + 1 entries.
void Envelope(const float* f, int n, float* out, std::vector<int>& v, std::vector<double>& z) {
  // Where the parabola from q overtakes the one from p.
  const auto meet = [f](int q, int p) {
    return ((double(f[q]) + double(q) * q) - (double(f[p]) + double(p) * p)) / (2.0 * (q - p));
  };
  int k = 0;
  v[0] = 0;
  z[0] = -Far;
  z[1] = Far;
  for (int q = 1; q < n; ++q) {
    double s = meet(q, v[k]);
    while (s <= z[k]) s = meet(q, v[--k]);  // z[0] is below every meeting point
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = Far;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    const double d = q - v[k];
    out[q] = static_cast<float>(d * d + f[v[k]]);
  }
}

}  // namespace

std::vector<float> SquaredDistanceToOutside(const std::vector<uint8_t>& inside, int width, int height) {
  const std::size_t w = width;
  std::vector<float> grid(w * height);
  for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = inside[i] ? Far : 0.0f;
  const int longest = std::max(width, height);
  std::vector<float> line(longest), result(longest);
  std::vector<int> v(longest);
  std::vector<double> z(longest + 1);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) line[y] = grid[y * w + x];
    Envelope(line.data(), height, result.data(), v, z);
    for (int y = 0; y < height; ++y) grid[y * w + x] = result[y];
  }
  for (int y = 0; y < height; ++y) {
    float* row = grid.data() + y * w;
    std::copy(row, row + width, line.begin());
    Envelope(line.data(), width, row, v, z);
  }
  return grid;
}

}  // namespace px::scenes
