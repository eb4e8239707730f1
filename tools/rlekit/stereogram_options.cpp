/*
 * Turns the parsed command-line values, flags and positional argument into one checked
 * StereogramRequest, and later works out the picture's size in dots. Small parsers for numbers,
 * lengths, sizes, paper and colours report failure by returning false or by throwing OptionError,
 * so the first mistake found ends the parse and no partly filled request gets out. The work is
 * split in two because an inch size needs the resolution and a default size needs the input's own
 * dimensions: ParseStereogramRequest runs first, and ResolveStereogramSize then takes its result
 * along with the depth map's width and height.
 */
#include "rlekit/stereogram_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace px::rlekit {
namespace {

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which a
// non-ASCII byte can be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The length test must come first, since the unsigned subtraction would wrap for a string shorter
// than the tail.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A plain decimal number: digits with at most one point, nothing else.
bool ParseDecimal(const std::string& text, double& v) {
  // The character scan is stricter than std::from_chars, which would also take a minus sign, an
  // exponent, "inf" or "nan". Callers therefore never see a negative value, though zero gets
  // through and is theirs to refuse.
  if (text.empty() || text.size() > 20) return false;
  int points = 0, digits = 0;
  for (char c : text) {
    if (c == '.') ++points;
    else if (c >= '0' && c <= '9') ++digits;
    else return false;
  }
  // The digit count rejects a lone "."; ".5" and "5." both pass.
  if (points > 1 || digits == 0) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(v);
}

// Twenty characters is the length of the largest 64-bit value, 18446744073709551615. A larger
// number of the same length, such as 99999999999999999999, passes the digit test and is refused by
// the range error of std::from_chars.
bool ParseWhole(const std::string& text, uint64_t& v) {
  if (text.empty() || text.size() > 20 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size();
}

// "2.5in", "6.3cm", "63mm" (a bare number is inches) as inches.
bool ParseLength(const std::string& text, double& inches) {
  // The factors convert to inches, so "63mm" becomes 63 / 25.4, about 2.48. Each suffix has to
  // stay two letters long, because the code below cuts exactly two characters.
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

// One sheet held upright, in millimetres; ParsePaper swaps the sides for landscape.
struct Paper {
  const char* Name;
  double WidthMm, HeightMm;
};
// Names must be lower case, because ParsePaper compares them with lowered text. PaperNames builds
// the error message's list from this table, so a new row shows up there too.
constexpr Paper Papers[] = {
    {"a0", 841, 1189}, {"a1", 594, 841}, {"a2", 420, 594},           {"a3", 297, 420},
    {"a4", 210, 297},  {"a5", 148, 210}, {"letter", 215.9, 279.4}, {"legal", 215.9, 355.6},
};

std::string PaperNames() {
  std::string s;
  for (const Paper& p : Papers) s += (s.empty() ? "" : ", ") + std::string(p.Name);
  return s;
}

// Fills in the size either as whole dots or as inches. The unit is looked for on the height and
// covers both sides: "8x10in" and "8inx10in" mean the same. A unit on the width alone, or two
// different ones, stays in the width's text and makes ParseDecimal fail.
void ParseSize(const std::string& text, StereogramRequest& r) {
  const std::string t = Lower(text);
  const std::size_t x = t.find('x');
  const std::string bad = "size '" + text + "' is not W x H in dots (2480x3508) or on paper (8x10in, 20x25cm, 200x250mm)";
  if (x == std::string::npos) throw OptionError{bad};
  std::string w = t.substr(0, x), h = t.substr(x + 1);
  // Zero means that no unit was found, so the numbers are dots.
  double factor = 0;
  for (const auto& [unit, f] : {std::pair{"in", 1.0}, std::pair{"cm", 1 / 2.54}, std::pair{"mm", 1 / 25.4}}) {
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
  if (factor == 0) {
    // Dots must be whole, so "10.5x20" is refused while "10.0x20" passes.
    if (wv != std::floor(wv) || hv != std::floor(hv)) throw OptionError{bad};
    // Checked before the casts below, as converting a double too large for int is undefined. Inch
    // sizes have no such limit here: their dots depend on the resolution, so ResolveStereogramSize
    // checks them.
    if (wv > MaxStereogramSide || hv > MaxStereogramSide)
      throw OptionError{"size '" + text + "' is too large: at most " + std::to_string(MaxStereogramSide) +
                        " dots a side"};
    r.Size = StereogramRequest::SizeKind::Dots;
    r.WidthDots = static_cast<int>(wv);
    r.HeightDots = static_cast<int>(hv);
  } else {
    r.Size = StereogramRequest::SizeKind::Inches;
    r.WidthInches = wv * factor;
    r.HeightInches = hv * factor;
  }
}

// Takes a name with an optional orientation after the comma and stores the sheet in inches.
// "A4,landscape" gives 297 / 25.4 by 210 / 25.4, about 11.69 x 8.27. Spaces are not trimmed, so
// "a4, landscape" is refused.
void ParsePaper(const std::string& text, StereogramRequest& r) {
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
      r.Size = StereogramRequest::SizeKind::Inches;
      r.OnPaper = true;
      r.WidthInches = (landscape ? p.HeightMm : p.WidthMm) / 25.4;
      r.HeightInches = (landscape ? p.WidthMm : p.HeightMm) / 25.4;
      return;
    }
  }
  throw OptionError{"unknown paper '" + text + "': use " + PaperNames() + " (with ,landscape to turn it)"};
}

// Null means the option was not given, which differs from an empty value. The pointer refers into
// the map and is valid only as long as that entry is.
const std::string* Find(const std::map<std::string, std::string>& values, const std::string& name) {
  const auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

// Stream formatting keeps messages short, giving "300" where std::to_string would give
// "300.000000". It shows six significant digits, so larger numbers appear rounded.
std::string Shown(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// "#ff8800" or "ff8800".
bool ParseHexColour(std::string t, uint32_t& rgb) {
  if (!t.empty() && t[0] == '#') t.erase(0, 1);
  // Checking for exactly six hex digits first means std::stoul cannot throw or accept a sign or
  // "0x" prefix, and the result fits 24 bits.
  if (t.size() != 6 || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isxdigit(c); })) return false;
  rgb = static_cast<uint32_t>(std::stoul(t, nullptr, 16));
  return true;
}

// Sets the pattern's kind and whatever that kind needs, leaving the request's defaults alone when
// neither option is given. For a texture only the path is stored.
void ParsePattern(const std::map<std::string, std::string>& values, StereogramRequest& r) {
  const std::string* dots = Find(values, "--dots");
  const std::string* texture = Find(values, "--texture");
  if (dots && texture) throw OptionError{"give --dots or --texture, not both"};
  if (texture) {
    if (texture->empty()) throw OptionError{"--texture needs a file"};
    r.Dots.What = stereo::Pattern::Kind::Texture;
    r.Texture = *texture;
    return;
  }
  if (!dots) return;
  const std::string t = Lower(*dots);
  const std::string bad = "dots '" + *dots + "' are not bw, grey:N, colours:N or hex colours such as ff0000,00ff00,0000ff";
  // Shared by the grey and colour forms; the limit of 256 also makes the cast to int lossless.
  const auto count = [&](const std::string& n) {
    uint64_t v = 0;
    if (!ParseWhole(n, v) || v < 2 || v > 256) throw OptionError{"dots '" + *dots + "': the count must be from 2 to 256"};
    return static_cast<int>(v);
  };
  const std::size_t colon = t.find(':');
  // Without a colon this is the whole text. The branches below test for the colon as well, since
  // colon + 1 would wrap to 0 and parse the word itself as the count; a bare "grey" instead falls
  // through to the colour list and is refused there.
  const std::string kind = t.substr(0, colon);
  if (t == "bw") {
    r.Dots.What = stereo::Pattern::Kind::Dots;
  } else if (colon != std::string::npos && (kind == "grey" || kind == "gray")) {
    r.Dots.What = stereo::Pattern::Kind::Grey;
    r.Dots.Levels = count(t.substr(colon + 1));
  } else if (colon != std::string::npos && (kind == "colours" || kind == "colors")) {
    r.Dots.What = stereo::Pattern::Kind::Palette;
    r.Dots.Colours = stereo::SpreadColours(count(t.substr(colon + 1)));
  } else {
    std::vector<uint32_t> colours;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = t.find(',', start);
      uint32_t rgb = 0;
      // For the last item comma is npos, and substr clamps the huge length to the end of the text.
      // A trailing comma leaves an empty item, which fails as a colour.
      if (!ParseHexColour(t.substr(start, comma - start), rgb)) throw OptionError{bad};
      colours.push_back(rgb);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    // Duplicates are counted and kept, so "ff0000,ff0000" passes as two colours.
    if (colours.size() < 2 || colours.size() > 256) throw OptionError{"dots '" + *dots + "': give 2 to 256 colours"};
    r.Dots.What = stereo::Pattern::Kind::Palette;
    r.Dots.Colours = std::move(colours);
  }
}

}  // namespace

// Reads the options one by one, then checks the combinations. The anaglyph and PGM checks must
// stay at the end, because they depend on the pattern, glasses and output kind set before them.
StereogramRequest ParseStereogramRequest(const std::map<std::string, std::string>& values,
                                         const std::set<std::string>& flags,
                                         const std::vector<std::string>& positional) {
  StereogramRequest r;
  if (positional.empty()) throw OptionError{"'stereogram' needs a depth image or .RLE picture (see 'rlekit stereogram --help')"};
  if (positional.size() > 1) throw OptionError{"'stereogram' takes one input, not '" + positional[1] + "' as well"};
  r.Input = positional[0];

  const std::string* out = Find(values, "--output");
  if (!out || out->empty())
    throw OptionError{"'stereogram' needs an output file: -o FILE.png, .pgm, .ppm, .pdf, .ps or - (PNG on standard output)"};
  r.Output = *out;
  const std::string ext = Lower(std::filesystem::path(r.Output).extension().string());
  if (r.Output == "-") r.Kind = StereogramOutput::PngToStdout;
  else if (ext == ".png") r.Kind = StereogramOutput::Png;
  else if (ext == ".pgm") r.Kind = StereogramOutput::Pgm;
  else if (ext == ".ppm") r.Kind = StereogramOutput::Ppm;
  else if (ext == ".pdf") r.Kind = StereogramOutput::Pdf;
  else if (ext == ".ps") r.Kind = StereogramOutput::PostScript;
  else if (ext == ".jpg" || ext == ".jpeg")
    throw OptionError{"will not write '" + r.Output +
                      "': JPEG's lossy compression blurs the dots and destroys a stereogram; use .png, .pdf or .ps"};
  else
    throw OptionError{"cannot tell the kind of output '" + r.Output +
                      "' from its name: use .png, .pgm, .ppm, .pdf, .ps or - (PNG on standard output)"};
  const bool page = r.Kind == StereogramOutput::Pdf || r.Kind == StereogramOutput::PostScript;
  if (const std::string* title = Find(values, "--title")) {
    if (!page) throw OptionError{"--title is the caption of a page: write a .pdf or .ps"};
    r.Title = *title;
  }

  const std::string* size = Find(values, "--size");
  const std::string* paper = Find(values, "--paper");
  if (size && paper) throw OptionError{"give --size or --paper, not both"};
  if (size) ParseSize(*size, r);
  if (paper) ParsePaper(*paper, r);
  if (const std::string* dpi = Find(values, "--dpi")) {
    if (!ParseDecimal(*dpi, r.Dpi) || r.Dpi < 1 || r.Dpi > 10000)
      throw OptionError{"DPI '" + *dpi + "' is not a number from 1 to 10000"};
  }
  // Copied even when --dpi is absent, so the geometry gets the default resolution too.
  r.Geo.Dpi = r.Dpi;

  if (const std::string* eye = Find(values, "--eye")) {
    if (!ParseLength(*eye, r.Geo.EyeInches) || r.Geo.EyeInches <= 0 || r.Geo.EyeInches > 100)
      throw OptionError{"eye separation '" + *eye + "' is not a length such as 2.5in, 6.3cm or 63mm"};
  }
  if (const std::string* mu = Find(values, "--depth")) {
    double v = 0;
    bool ok = false;
    // A fraction is two decimals around the slash, so "1/3" gives 0.333. Requiring b > 0 avoids
    // dividing by zero, and "3/2" parses but fails the range check below.
    if (const std::size_t slash = mu->find('/'); slash != std::string::npos) {
      double a = 0, b = 0;
      ok = ParseDecimal(mu->substr(0, slash), a) && ParseDecimal(mu->substr(slash + 1), b) && b > 0;
      if (ok) v = a / b;
    } else {
      ok = ParseDecimal(*mu, v);
    }
    if (!ok || v <= 0 || v >= 1) throw OptionError{"depth '" + *mu + "' is not a number between 0 and 1 (such as 0.33 or 1/3)"};
    r.Geo.Mu = v;
  }
  if (const std::string* d = Find(values, "--density")) {
    uint64_t v = 0;
    if (!ParseWhole(*d, v) || v < 1 || v > 255) throw OptionError{"density '" + *d + "' is not a whole number from 1 to 255"};
    r.Density = static_cast<uint8_t>(v);
  }
  if (const std::string* s = Find(values, "--seed")) {
    uint64_t v = 0;
    if (!ParseWhole(*s, v)) throw OptionError{"seed '" + *s + "' is not a whole number from 0 to 18446744073709551615"};
    r.Seed = v;
  }
  if (const std::string* t = Find(values, "--threads")) {
    uint64_t v = 0;
    // Zero is refused here, so leaving the option out is the only way to keep the default of 0.
    if (!ParseWhole(*t, v) || v < 1 || v > 1024) throw OptionError{"threads '" + *t + "' is not a whole number from 1 to 1024"};
    r.Threads = static_cast<int>(v);
  }
  ParsePattern(values, r);
  if (const std::string* n = Find(values, "--oversample")) {
    uint64_t v = 0;
    if (!ParseWhole(*n, v) || v < 1 || v > 8) throw OptionError{"oversampling '" + *n + "' is not a whole number from 1 to 8"};
    r.Oversample = static_cast<int>(v);
  }
  if (const std::string* a = Find(values, "--anaglyph")) {
    const std::string kind = Lower(*a);
    if (kind == "red-cyan") r.Glasses = stereo::Anaglyph::RedCyan;
    else if (kind == "red-green") r.Glasses = stereo::Anaglyph::RedGreen;
    else if (kind == "red-blue") r.Glasses = stereo::Anaglyph::RedBlue;
    else throw OptionError{"unknown anaglyph '" + *a + "': use red-cyan, red-green or red-blue"};
  }
  r.Guides = flags.count("--guides") > 0;
  r.Nearest = flags.count("--nearest") > 0;
  r.HiddenSurface = flags.count("--no-hidden-surface") == 0;
  r.Cross = flags.count("--cross") > 0;
  r.Invert = flags.count("--invert") > 0;
  r.Quiet = flags.count("--quiet") > 0;
  r.Dots.Density = r.Density;
  if (r.Glasses != stereo::Anaglyph::None) {
    // The two colour layers carry the two eyes: there is no room for colour
    // dots, and the single-image options have no meaning.
    if (r.Dots.IsColour()) throw OptionError{"an anaglyph takes black and white or grey dots, not colours or a texture"};
    // Looks in both containers because --oversample carries a value while the others are flags.
    // Presence alone counts: even "--oversample 1" is refused.
    for (const char* option : {"--oversample", "--cross", "--no-hidden-surface", "--guides"})
      if (values.count(option) || flags.count(option))
        throw OptionError{std::string("an anaglyph takes no ") + option + " (it is for single-image stereograms)"};
  }
  if (r.Kind == StereogramOutput::Pgm && (r.Dots.IsColour() || r.Glasses != stereo::Anaglyph::None))
    throw OptionError{"a colour picture cannot be written as '" + r.Output + "': use .png or .ppm"};
  return r;
}

// Picks the size from the request or the map, then checks it against the limits and the geometry.
// An A4 sheet at 300 DPI gives 2480 x 3508 after rounding.
void ResolveStereogramSize(const StereogramRequest& r, int mapWidth, int mapHeight, int& width, int& height) {
  // Kept as doubles until the limits have been checked, since a large inch size or the product of
  // the sides could overflow an int.
  double w = mapWidth, h = mapHeight;
  if (r.Size == StereogramRequest::SizeKind::Dots) {
    w = r.WidthDots;
    h = r.HeightDots;
  } else if (r.Size == StereogramRequest::SizeKind::Inches) {
    w = std::round(r.WidthInches * r.Dpi);
    h = std::round(r.HeightInches * r.Dpi);
  }
  const std::string shown = Shown(w) + " x " + Shown(h) + " dots";
  // A tiny inch size can round to nothing: 0.001 in at 300 DPI is 0.3, which becomes 0 dots.
  if (w < 1 || h < 1) throw OptionError{"the picture would be " + shown + ": too small"};
  // The area needs its own test: 40000 x 30000 keeps within the side limit but makes 1.2 billion
  // dots.
  if (w > MaxStereogramSide || h > MaxStereogramSide || w * h > static_cast<double>(MaxStereogramDots))
    throw OptionError{"the picture would be " + shown + ": too large (at most a billion dots, " +
                      std::to_string(MaxStereogramSide) + " a side)"};
  // Both outputs are already written when one of the geometry checks below throws, so callers
  // should not use them after an error.
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  const int planes = stereo::DepthPlanes(r.Geo);
  if (planes < 2)
    throw OptionError{"at " + Shown(r.Dpi) + " DPI with eyes " + Shown(r.Geo.EyeInches) + " in apart the picture has " +
                      std::to_string(planes) + " depth plane: raise --dpi or --eye"};
  const int far = stereo::FarSeparation(r.Geo);
  // Equality is refused too: the picture must be at least one dot wider than the far separation.
  if (far >= width)
    throw OptionError{"the picture is " + std::to_string(width) + " dots wide, not wider than the eye separation needs (" +
                      std::to_string(far) + " dots): make it wider or lower --eye"};
}

}  // namespace px::rlekit
