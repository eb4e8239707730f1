#include "shell/number_text.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace px {
namespace {

constexpr int FieldWidth = 20;
// Up to this many decimals the value is rounded here, half away from zero,
// before it is formatted; beyond, the printf rounding is used as it is.
constexpr int ExactRoundingDecimals = 15;

}  // namespace

Text IntToText(int32_t value) { return std::to_string(value); }

Text RealToText(double value, int decimals) {
  decimals = decimals < 0 ? 0 : (decimals > 255 ? 255 : decimals);
  double v = value;
  if (std::isfinite(v) && decimals <= ExactRoundingDecimals) {
    double scale = std::pow(10.0, decimals);
    double scaled = v * scale;
    if (std::fabs(scaled) < 9.0e15) v = std::round(scaled) / scale;
    if (v == 0.0) v = 0.0;  // no "-0"
  }
  std::vector<char> buf(static_cast<std::size_t>(FieldWidth + decimals + 340));
  std::snprintf(buf.data(), buf.size(), "%*.*f", FieldWidth, decimals, v);
  std::string s(buf.data());
  std::size_t first = s.find_first_not_of(' ');
  return CutText(first == std::string::npos ? std::string() : s.substr(first));
}

}  // namespace px
