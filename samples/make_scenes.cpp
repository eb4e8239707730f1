// Computes the depth scenes of the sample pictures as 16-bit PGM images:
// white is near, black far. The scene is laid out over the picture's 512 x 512
// hand-over space (512 entries a line, 512 hand-overs), so shapes keep their
// proportions whatever grid of samples they are sampled on.
//
//   px_make_scenes SCENE WIDTH HEIGHT OUT.pgm
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Far = 0.10;   // the background plane
constexpr double Near = 0.85;  // the nearest any scene comes

using Scene = std::function<double(double u, double v)>;  // u, v in [0, 1): depth 0..1

double Sphere(double u, double v) {
  const double x = (u - 0.5) / 0.36, y = (v - 0.5) / 0.36;
  const double r2 = x * x + y * y;
  return r2 >= 1 ? Far : Far + (Near - Far) * std::sqrt(1 - r2);
}

double Pyramid(double u, double v) {
  // Six square terraces, each a step nearer.
  const double d = std::max(std::fabs(u - 0.5), std::fabs(v - 0.5));
  if (d >= 0.42) return Far;
  const int step = static_cast<int>((0.42 - d) / 0.07) + 1;
  return Far + (Near - Far) * std::min(step, 6) / 6.0;
}

double Torus(double u, double v) {
  const double x = u - 0.5, y = v - 0.5;
  const double rho = std::sqrt(x * x + y * y);
  const double major = 0.28, minor = 0.13;
  const double t = (rho - major) / minor;
  return std::fabs(t) >= 1 ? Far : Far + (Near - Far) * std::sqrt(1 - t * t);
}

double Ramp(double u, double v) {
  // A floor that rises towards the viewer from top to bottom, with a low
  // block standing on it.
  const double floor = Far + (Near - Far) * 0.8 * v;
  if (std::fabs(u - 0.5) < 0.15 && std::fabs(v - 0.45) < 0.08) return floor + 0.15;
  return floor;
}

// Capital letters of a 5 x 7 font, one string of 7 rows of 5 dots each.
const char* Glyph(char c) {
  switch (c) {
    case 'P': return "11110" "10001" "10001" "11110" "10000" "10000" "10000";
    case 'A': return "01110" "10001" "10001" "11111" "10001" "10001" "10001";
    case 'R': return "11110" "10001" "10001" "11110" "10100" "10010" "10001";
    case 'L': return "10000" "10000" "10000" "10000" "10000" "10000" "11111";
    case 'X': return "10001" "10001" "01010" "00100" "01010" "10001" "10001";
    case 'D': return "11110" "10001" "10001" "10001" "10001" "10001" "11110";
    case '3': return "11110" "00001" "00001" "01110" "00001" "00001" "11110";
    default: return "00000" "00000" "00000" "00000" "00000" "00000" "00000";
  }
}

double Letters(double u, double v) {
  // "PARALLAX" raised on a plate, with "3D" below it.
  auto text = [](const char* s, double left, double top, double cell, double u0, double v0) {
    const int n = static_cast<int>(std::strlen(s));
    const double cx = (u0 - left) / cell, cy = (v0 - top) / cell;
    if (cx < 0 || cy < 0 || cy >= 7 || cx >= n * 6) return false;
    const int col = static_cast<int>(cx), row = static_cast<int>(cy);
    if (col % 6 == 5) return false;
    return Glyph(s[col / 6])[row * 5 + col % 6] == '1';
  };
  const bool plate = u > 0.06 && u < 0.94 && v > 0.12 && v < 0.88;
  if (text("PARALLAX", 0.5 - 47 * 0.016 / 2, 0.2, 0.016, u, v)) return Near;
  if (text("3D", 0.5 - 11 * 0.05 / 2, 0.42, 0.05, u, v)) return Near;
  return plate ? Far + (Near - Far) * 0.35 : Far;
}

double Waves(double u, double v) {
  const double w = std::sin(2 * Pi * 3 * u) * std::cos(2 * Pi * 2 * v);
  return (Far + Near) / 2 + (Near - Far) / 2 * 0.9 * w;
}

double Squares(double u, double v) {
  // Three squares floating at different depths, the nearest in front.
  struct Sq {
    double U, V, Half, Depth;
  };
  static const Sq squares[] = {{0.35, 0.35, 0.17, 0.35}, {0.6, 0.55, 0.17, 0.6}, {0.45, 0.7, 0.12, 0.85}};
  double z = Far;
  for (const Sq& s : squares)
    if (std::fabs(u - s.U) < s.Half && std::fabs(v - s.V) < s.Half) z = std::max(z, s.Depth);
  return z;
}

Scene ByName(const std::string& name) {
  if (name == "sphere") return Sphere;
  if (name == "pyramid") return Pyramid;
  if (name == "torus") return Torus;
  if (name == "ramp") return Ramp;
  if (name == "letters") return Letters;
  if (name == "waves") return Waves;
  if (name == "squares") return Squares;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: px_make_scenes SCENE WIDTH HEIGHT OUT.pgm\n");
    return 2;
  }
  const Scene scene = ByName(argv[1]);
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  if (!scene || width < 1 || height < 1 || width > 4096 || height > 4096) {
    std::fprintf(stderr, "px_make_scenes: unknown scene or bad size\n");
    return 2;
  }
  // Each pixel averages 4 x 4 points of the scene, so edges are smooth.
  constexpr int Sub = 4;
  std::vector<unsigned char> data;
  data.reserve(static_cast<std::size_t>(width) * height * 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      for (int j = 0; j < Sub; ++j)
        for (int i = 0; i < Sub; ++i)
          sum += scene((x + (i + 0.5) / Sub) / width, (y + (j + 0.5) / Sub) / height);
      const double z = std::clamp(sum / (Sub * Sub), 0.0, 1.0);
      const unsigned level = static_cast<unsigned>(std::lround(z * 65535));
      data.push_back(static_cast<unsigned char>(level >> 8));
      data.push_back(static_cast<unsigned char>(level & 255));
    }
  }
  std::FILE* f = std::fopen(argv[4], "wb");
  if (!f) {
    std::perror(argv[4]);
    return 1;
  }
  std::fprintf(f, "P5\n%d %d\n65535\n", width, height);
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  if (std::fclose(f) != 0 || !ok) {
    std::perror(argv[4]);
    return 1;
  }
  return 0;
}
