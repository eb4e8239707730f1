/*
 * Turns option text into checked values in two layers. The lower layer reads numbers, lengths and
 * hex colours, returns false on bad text and leaves the message to its caller. The upper layer
 * reads whole option values, calls the lower one and throws OptionError with a message for the
 * user. Units, papers and keywords are matched on a lower-cased copy, so their case does not
 * matter. No function keeps state between calls.
 */
#include "parallaxor-stereogram/value_parsers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <vector>

#include "animation/frame_pattern.h"

namespace px::stereogram_tool {

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast
  // to unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One sheet held upright, width being the shorter side. ParsePaper swaps the sides for landscape
// and compares Name with lowered text, so a new entry needs the short side first and a lower-case
// name.
struct Paper {
  const char* Name;
  double WidthMm, HeightMm;
};
constexpr Paper Papers[] = {
    {"a0", 841, 1189}, {"a1", 594, 841}, {"a2", 420, 594},           {"a3", 297, 420},
    {"a4", 210, 297},  {"a5", 148, 210}, {"letter", 215.9, 279.4}, {"legal", 215.9, 355.6},
};

// Built from the table, so the message for an unknown paper also lists an entry added later.
std::string PaperNames() {
  std::string s;
  for (const Paper& p : Papers) s += (s.empty() ? "" : ", ") + std::string(p.Name);
  return s;
}

// "#ff8800" or "ff8800".
bool ParseHexColour(std::string t, uint32_t& rgb) {
  if (!t.empty() && t[0] == '#') t.erase(0, 1);
  // stoul alone would also take blanks, a sign or trailing text, so length and digits are checked
  // first. Six hex digits fit easily in 32 bits: ff8800 gives 16746496.
  if (t.size() != 6 || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isxdigit(c); })) return false;
  rgb = static_cast<uint32_t>(std::stoul(t, nullptr, 16));
  return true;
}

}  // namespace

// A plain decimal number: digits with at most one point, nothing else.
bool ParseDecimal(const std::string& text, double& v) {
  // The characters are checked before from_chars, which by itself would also accept a minus sign,
  // an exponent, inf or nan. So ".5" and "5." pass, while "." fails for want of a digit and
  // "1.2.3" for its second point.
  if (text.empty() || text.size() > 20) return false;
  int points = 0, digits = 0;
  for (char c : text) {
    if (c == '.') ++points;
    else if (c >= '0' && c <= '9') ++digits;
    else return false;
  }
  if (points > 1 || digits == 0) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(v);
}

bool ParseSignedDecimal(const std::string& text, double& v) {
  // Only one sign is taken off: "--5" leaves "-5", which ParseDecimal refuses.
  if (!text.empty() && text[0] == '-') {
    if (!ParseDecimal(text.substr(1), v)) return false;
    v = -v;
    return true;
  }
  return ParseDecimal(text, v);
}

DotLength ParseDotLength(const std::string& text, const std::string& what) {
  DotLength d;
  const std::string t = Lower(text);
  // The unit is looked for here because ParseLength would take a bare number as inches, while here
  // it means dots. "12" gives 12 with Inches false; "2mm" gives 2 / 25.4, about 0.079, with Inches
  // true. The upper limit applies to the value in whichever of the two it is.
  const bool unit = EndsWith(t, "in") || EndsWith(t, "cm") || EndsWith(t, "mm");
  const bool ok = unit ? ParseLength(t, d.Value) : ParseDecimal(t, d.Value);
  if (!ok || d.Value > 100000) throw OptionError{what + " '" + text + "' is not a length in dots (12) or with a unit (2mm, 0.1in)"};
  d.Inches = unit;
  return d;
}

void ParseView(const std::string& text, DepthSource& depth) {
  const std::string bad = "view '" + text + "' is not YAW,PITCH or YAW,PITCH,ROLL in degrees (such as 30,15)";
  std::vector<double> angles;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string::npos ? text.size() : comma;
    double v = 0;
    // An empty piece is not a number, so "30," and "30,,15" are refused here.
    if (!ParseSignedDecimal(text.substr(start, end - start), v) || v < -3600 || v > 3600) throw OptionError{bad};
    angles.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The angles are stored only after the whole text has passed, so depth is unchanged when this
  // throws. Two angles set the roll to 0, whatever it was before.
  if (angles.size() < 2 || angles.size() > 3) throw OptionError{bad};
  depth.Yaw = angles[0];
  depth.Pitch = angles[1];
  depth.Roll = angles.size() == 3 ? angles[2] : 0;
}

std::string TextWithLineBreaks(const std::string& text) {
  std::string s;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both characters of an escape are consumed together, so two backslashes followed by n give
    // one backslash and the letter n, not a line break. A backslash before another character, or
    // at the very end, is kept as it is.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      s.push_back(text[i + 1] == 'n' ? '\n' : '\\');
      ++i;
    } else {
      s.push_back(text[i]);
    }
  }
  return s;
}

bool ParseWhole(const std::string& text, uint64_t& v) {
  // The largest 64-bit value has 20 digits, but so do numbers beyond it; those pass this check and
  // from_chars then reports them as out of range.
  if (text.empty() || text.size() > 20 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseLength(const std::string& text, double& inches) {
  // Factors from each unit to inches. Each name is two characters long, which the cut below relies
  // on.
  static const std::pair<const char*, double> units[] = {{"in", 1.0}, {"cm", 1 / 2.54}, {"mm", 1 / 25.4}};
  const std::string t = Lower(text);
  for (const auto& [unit, factor] : units) {
    if (EndsWith(t, unit)) {
      double v = 0;
      if (!ParseDecimal(t.substr(0, t.size() - 2), v)) return false;
      inches = v * factor;
      return true;
    }
  }
  return ParseDecimal(t, inches);
}

SizeRequest ParseSize(const std::string& text) {
  SizeRequest r;
  const std::string t = Lower(text);
  const std::size_t x = t.find('x');
  const std::string bad = "size '" + text + "' is not W x H in dots (2480x3508) or on paper (8x10in, 20x25cm, 200x250mm)";
  if (x == std::string::npos) throw OptionError{bad};
  std::string w = t.substr(0, x), h = t.substr(x + 1);
  double factor = 0;
  for (const auto& [unit, f] : {std::pair{"in", 1.0}, std::pair{"cm", 1 / 2.54}, std::pair{"mm", 1 / 25.4}}) {
    // The unit after the height counts for both sides, and the width may repeat it: "200x250mm"
    // and "200mmx250mm" both give about 7.87 x 9.84 inches. A unit on the width alone, or a
    // different one, stays in the text and makes ParseDecimal fail.
    if (EndsWith(h, unit)) {
      factor = f;
      h.resize(h.size() - 2);
      if (EndsWith(w, unit)) w.resize(w.size() - 2);
      break;
    }
  }
  double wv = 0, hv = 0;
  if (!ParseDecimal(w, wv) || !ParseDecimal(h, hv)) throw OptionError{bad};
  if (wv <= 0 || hv <= 0) throw OptionError{"size '" + text + "' is empty: both sides must be above 0"};
  // A factor still at 0 means no unit was found, so the sides are dots. They must be whole and
  // within the limit before the casts to int below.
  if (factor == 0) {
    if (wv != std::floor(wv) || hv != std::floor(hv)) throw OptionError{bad};
    if (wv > stereo::MaxSide || hv > stereo::MaxSide)
      throw OptionError{"size '" + text + "' is too large: at most " + std::to_string(stereo::MaxSide) +
                        " dots a side"};
    r.What = SizeRequest::Kind::Dots;
    r.WidthDots = static_cast<int>(wv);
    r.HeightDots = static_cast<int>(hv);
  } else {
    r.What = SizeRequest::Kind::Inches;
    r.WidthInches = wv * factor;
    r.HeightInches = hv * factor;
  }
  return r;
}

SizeRequest ParsePaper(const std::string& text) {
  std::string t = Lower(text);
  bool landscape = false;
  if (const std::size_t comma = t.find(','); comma != std::string::npos) {
    const std::string orientation = t.substr(comma + 1);
    if (orientation == "landscape") landscape = true;
    else if (orientation != "portrait")
      throw OptionError{"paper orientation '" + orientation + "' is not landscape or portrait"};
    t.resize(comma);
  }
  for (const Paper& p : Papers) {
    if (t == p.Name) {
      SizeRequest r;
      r.What = SizeRequest::Kind::Inches;
      r.OnPaper = true;
      // The text was shortened only if it had a comma, so a difference in length tells
      // "a4,portrait" from a plain "a4", though both give the same sides.
      r.OrientationGiven = t.size() != Lower(text).size();
      // "a4" gives about 8.27 x 11.69 inches, "a4,landscape" 11.69 x 8.27.
      r.WidthInches = (landscape ? p.HeightMm : p.WidthMm) / 25.4;
      r.HeightInches = (landscape ? p.WidthMm : p.HeightMm) / 25.4;
      return r;
    }
  }
  throw OptionError{"unknown paper '" + text + "': use " + PaperNames() + " (with ,landscape to turn it)"};
}

double ParseDepth(const std::string& text) {
  double v = 0;
  bool ok = false;
  if (const std::size_t slash = text.find('/'); slash != std::string::npos) {
    double a = 0, b = 0;
    // The divisor is checked before dividing, so "1/0" is refused. "1/3" gives 0.333, while "3/1"
    // parses but fails the range check below.
    ok = ParseDecimal(text.substr(0, slash), a) && ParseDecimal(text.substr(slash + 1), b) && b > 0;
    if (ok) v = a / b;
  } else {
    ok = ParseDecimal(text, v);
  }
  if (!ok || v <= 0 || v >= 1) throw OptionError{"depth '" + text + "' is not a number between 0 and 1 (such as 0.33 or 1/3)"};
  return v;
}

stereo::Pattern ParseDots(const std::string& text, uint8_t density) {
  stereo::Pattern p;
  p.Density = density;
  const std::string t = Lower(text);
  const std::string bad = "dots '" + text + "' are not bw, grey:N, colours:N or hex colours such as ff0000,00ff00,0000ff";
  const auto count = [&](const std::string& n) {
    // The range is checked on the 64-bit value, before it is narrowed to int.
    uint64_t v = 0;
    if (!ParseWhole(n, v) || v < stereo::MinColours || v > stereo::MaxColours)
      throw OptionError{"dots '" + text + "': the count must be from 2 to 256"};
    return static_cast<int>(v);
  };
  const std::size_t colon = t.find(':');
  const std::string kind = t.substr(0, colon);
  if (t == "bw") {
    p.What = stereo::Pattern::Kind::Dots;
  } else if (colon != std::string::npos && (kind == "grey" || kind == "gray")) {
    p.What = stereo::Pattern::Kind::Grey;
    p.Levels = count(t.substr(colon + 1));
  } else if (colon != std::string::npos && (kind == "colours" || kind == "colors")) {
    p.What = stereo::Pattern::Kind::Palette;
    p.Colours = stereo::SpreadColours(count(t.substr(colon + 1)));
  } else {
    // Whatever matched no keyword is read as a list of colours, so "grey" without a count ends in
    // the general message.
    std::vector<uint32_t> colours;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = t.find(',', start);
      uint32_t rgb = 0;
      // For the last colour comma is npos, and substr cuts the oversized length down to the end of
      // the text.
      if (!ParseHexColour(t.substr(start, comma - start), rgb)) throw OptionError{bad};
      colours.push_back(rgb);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (colours.size() < stereo::MinColours || colours.size() > stereo::MaxColours)
      throw OptionError{"dots '" + text + "': give 2 to 256 colours"};
    p.What = stereo::Pattern::Kind::Palette;
    p.Colours = std::move(colours);
  }
  return p;
}

stereo::Anaglyph ParseGlasses(const std::string& text) {
  const std::string kind = Lower(text);
  if (kind == "red-cyan") return stereo::Anaglyph::RedCyan;
  if (kind == "red-green") return stereo::Anaglyph::RedGreen;
  if (kind == "red-blue") return stereo::Anaglyph::RedBlue;
  throw OptionError{"unknown anaglyph '" + text + "': use red-cyan, red-green or red-blue"};
}

OutputKind ParseOutputKind(const std::string& name) {
  if (name == "-") return OutputKind::PngToStdout;
  const std::string ext = Lower(std::filesystem::path(name).extension().string());
  // A name with a frame number stands for a series of still pictures, so it is never an Animation:
  // "f%04d.png" is Png, while "f%04d.gif" falls through to the error at the end.
  const bool numbered = animation::HasFrameNumber(name);
  if (!numbered && (ext == ".gif" || ext == ".apng" || ext == ".webp" || ext == ".webm" || ext == ".mp4" ||
                    ext == ".m4v"))
    return OutputKind::Animation;
  if (ext == ".png") return OutputKind::Png;
  if (ext == ".pgm") return OutputKind::Pgm;
  if (ext == ".ppm") return OutputKind::Ppm;
  if (ext == ".pdf") return OutputKind::Pdf;
  if (ext == ".ps") return OutputKind::PostScript;
  if (ext == ".jpg" || ext == ".jpeg")
    throw OptionError{"will not write '" + name +
                      "': JPEG's lossy compression blurs the dots and destroys a stereogram; use .png, .pdf or .ps"};
  throw OptionError{"cannot tell the kind of output '" + name +
                    "' from its name: use .png, .pgm, .ppm, .pdf, .ps or - (PNG on standard output), or for an "
                    "animation .gif, .webp, .webm, .mp4 or numbered pictures such as f%04d.png"};
}

}  // namespace px::stereogram_tool
