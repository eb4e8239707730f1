// Build-time converter: reads console fonts in PSF1 or PSF2 form (gzip
// compressed or plain), looks up each of the 256 code page 437 characters
// through the font's Unicode table and writes the 8 x 8 and 8 x 16 glyph
// tables of the screen fonts as a C++ source file.
//
//   px_fontconv OUT.cpp --8x16 FONT... --8x8 FONT... [--reduce FIRST-LAST...]
//
// Fonts are searched in the order given. A character that no 8-row font
// holds, or one of the --reduce ranges (for 8-row fonts known to carry wrong
// shapes there), is reduced from its 16-row glyph (see ReduceTo8Rows). The
// program fails when a character is left without a glyph.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

struct PsfFont {
  std::string Path;
  std::string Name;  // file name without folder, for the coverage notes
  int Height = 0;
  int Width = 0;
  std::vector<std::vector<uint8_t>> Glyphs;  // one byte per row
  std::map<char32_t, int> ByCodePoint;       // first glyph listed for it
};

std::optional<std::vector<uint8_t>> ReadGzip(const std::string& path, std::string& error) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open";
    return std::nullopt;
  }
  std::vector<uint8_t> data;
  std::array<uint8_t, 65536> buf;
  for (;;) {
    int n = gzread(f, buf.data(), static_cast<unsigned>(buf.size()));
    if (n < 0) {
      error = "cannot decompress";
      gzclose(f);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), buf.begin(), buf.begin() + n);
  }
  gzclose(f);
  return data;
}

uint32_t Le32(const std::vector<uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 sequence at d[pos]; advances pos. Returns false on a
// malformed or truncated sequence.
bool DecodeUtf8(const std::vector<uint8_t>& d, std::size_t end, std::size_t& pos, char32_t& cp) {
  uint8_t b = d[pos];
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || pos + 1 + extra > end) return false;
  cp = extra == 0 ? b : b & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    uint8_t c = d[pos + i];
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  pos += 1 + extra;
  return true;
}

bool ParsePsf(const std::vector<uint8_t>& d, PsfFont& font, std::string& error) {
  auto fail = [&](const char* why) {
    error = why;
    return false;
  };
  std::size_t glyphCount = 0, rowBytes = 1, glyphBytes = 0, glyphsAt = 0;
  bool psf2 = false, hasTable = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    uint8_t mode = d[2];
    glyphCount = (mode & 1) ? 512 : 256;
    hasTable = (mode & 6) != 0;
    font.Height = d[3];
    font.Width = 8;
    glyphBytes = font.Height;
    glyphsAt = 4;
  } else if (d.size() >= 32 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86) {
    psf2 = true;
    uint32_t headerSize = Le32(d, 8), flags = Le32(d, 12);
    glyphCount = Le32(d, 16);
    glyphBytes = Le32(d, 20);
    font.Height = static_cast<int>(Le32(d, 24));
    font.Width = static_cast<int>(Le32(d, 28));
    hasTable = (flags & 1) != 0;
    glyphsAt = headerSize;
    rowBytes = (font.Width + 7) / 8;
    if (font.Height <= 0 || font.Width <= 0 || glyphBytes != rowBytes * font.Height)
      return fail("inconsistent PSF2 header");
  } else {
    return fail("not a PSF1 or PSF2 font");
  }
  if (font.Width != 8) return fail("glyphs are not 8 pixels wide");
  if (!hasTable) return fail("no Unicode table");
  if (glyphCount == 0 || glyphsAt + glyphCount * glyphBytes > d.size()) return fail("truncated glyph data");

  font.Glyphs.resize(glyphCount);
  for (std::size_t g = 0; g < glyphCount; ++g) {
    auto first = d.begin() + static_cast<std::ptrdiff_t>(glyphsAt + g * glyphBytes);
    font.Glyphs[g].assign(first, first + static_cast<std::ptrdiff_t>(glyphBytes));
  }

  // The Unicode table: for each glyph a list of single code points, then
  // optional combining sequences, then a terminator. Sequences are skipped:
  // a screen character is one code point.
  std::size_t pos = glyphsAt + glyphCount * glyphBytes;
  const std::size_t end = d.size();
  for (std::size_t g = 0; g < glyphCount; ++g) {
    bool inSequence = false;
    for (;;) {
      if (pos >= end) return fail("truncated Unicode table");
      char32_t cp = 0;
      if (!psf2) {
        if (pos + 2 > end) return fail("truncated Unicode table");
        uint16_t v = static_cast<uint16_t>(d[pos] | (d[pos + 1] << 8));
        pos += 2;
        if (v == 0xFFFF) break;
        if (v == 0xFFFE) {
          inSequence = true;
          continue;
        }
        cp = v;
      } else {
        uint8_t b = d[pos];
        if (b == 0xFF) {
          ++pos;
          break;
        }
        if (b == 0xFE) {
          ++pos;
          inSequence = true;
          continue;
        }
        if (!DecodeUtf8(d, end, pos, cp)) return fail("malformed UTF-8 in Unicode table");
      }
      if (!inSequence) font.ByCodePoint.emplace(cp, static_cast<int>(g));
    }
  }
  return true;
}

std::optional<PsfFont> LoadFont(const std::string& path) {
  std::string error;
  auto data = ReadGzip(path, error);
  PsfFont font;
  font.Path = path;
  auto slash = path.find_last_of('/');
  font.Name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!data || !ParsePsf(*data, font, error)) {
    std::cerr << "px_fontconv: " << path << ": " << error << "\n";
    return std::nullopt;
  }
  return font;
}

// Code points whose shapes stand in when a font lacks the one code page 437
// names: the pointers of characters 16 and 17 are drawn as the solid
// triangles that the fonts list under these code points.
const std::map<char32_t, char32_t> kAlternates = {
    {0x25BA, 0x25B6},
    {0x25C4, 0x25C0},
};

struct Table {
  int Height = 0;
  std::array<std::vector<uint8_t>, 256> Glyphs;
  std::array<std::string, 256> Source;  // where each glyph came from
};

// Fills the characters the fonts hold: first each font for the character's
// own code point, then each font for its alternate.
void Fill(Table& t, const std::vector<PsfFont>& fonts) {
  for (int ch = 0; ch < 256; ++ch) {
    char32_t cp = px::Cp437ToUnicode(static_cast<uint8_t>(ch));
    std::vector<char32_t> wanted{cp};
    if (auto alt = kAlternates.find(cp); alt != kAlternates.end()) wanted.push_back(alt->second);
    for (char32_t w : wanted) {
      if (!t.Glyphs[ch].empty()) break;
      for (const PsfFont& f : fonts) {
        auto it = f.ByCodePoint.find(w);
        if (it == f.ByCodePoint.end()) continue;
        t.Glyphs[ch] = f.Glyphs[it->second];
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(w));
        t.Source[ch] = f.Name + " " + buf;
        break;
      }
    }
  }
}

// Makes an 8-row glyph from a 16-row one. The tall fonts draw capitals on
// rows 2..11 and the short ones on rows 0..6, so heights shrink to about two
// thirds: rows that repeat the row above (the doubled strokes of the tall
// font) are dropped, longest run first, until the shape is that high or none
// repeat; a shape still taller than the cell loses evenly spaced rows. The
// bottom row moves by the same measure (row 11, the baseline, becomes row 6),
// and only as far as needed to stay inside the cell.
std::vector<uint8_t> ReduceTo8Rows(const std::vector<uint8_t>& tall) {
  std::vector<uint8_t> out(8, 0);
  int top = -1, bottom = -1;
  for (int r = 0; r < static_cast<int>(tall.size()); ++r) {
    if (tall[r] == 0) continue;
    if (top < 0) top = r;
    bottom = r;
  }
  if (top < 0) return out;
  std::vector<uint8_t> rows(tall.begin() + top, tall.begin() + bottom + 1);
  const std::size_t wanted = (rows.size() * 2 + 2) / 3;
  while (rows.size() > wanted) {
    std::size_t bestAt = 0, bestLen = 1;
    for (std::size_t i = 0; i < rows.size();) {
      std::size_t j = i + 1;
      while (j < rows.size() && rows[j] == rows[i]) ++j;
      if (j - i > bestLen) {
        bestLen = j - i;
        bestAt = i;
      }
      i = j;
    }
    if (bestLen < 2) break;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(bestAt));
  }
  if (rows.size() > 8) {
    std::vector<uint8_t> kept;
    const std::size_t n = rows.size();
    for (std::size_t i = 0; i < 8; ++i) kept.push_back(rows[i * (n - 1) / 7]);
    rows = kept;
  }
  const int size = static_cast<int>(rows.size());
  const int scaledBottom = bottom <= 2 ? 0 : ((bottom - 2) * 2 + 1) / 3;
  const int last = std::min(7, std::max(size - 1, scaledBottom));
  const int first = last - size + 1;
  for (int i = 0; i < size; ++i) out[first + i] = rows[i];
  return out;
}

bool CheckHeights(const std::vector<PsfFont>& fonts, int height) {
  bool ok = true;
  for (const PsfFont& f : fonts) {
    if (f.Height != height) {
      std::cerr << "px_fontconv: " << f.Path << ": glyphs are " << f.Height << " rows high, expected " << height
                << "\n";
      ok = false;
    }
  }
  return ok;
}

void WriteTable(std::ostream& out, const Table& t, const char* arrayName) {
  out << "// " << arrayName << ": where each character's glyph came from.\n";
  for (int ch = 0; ch < 256; ++ch) out << "//   " << ch << ": " << t.Source[ch] << "\n";
  out << "constexpr uint8_t " << arrayName << "[256][" << t.Height << "] = {\n";
  for (int ch = 0; ch < 256; ++ch) {
    out << "    {";
    for (int r = 0; r < t.Height; ++r) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "0x%02X", t.Glyphs[ch][r]);
      out << (r ? ", " : "") << buf;
    }
    out << "},\n";
  }
  out << "};\n\n";
}

void Summarise(const Table& t, const char* what) {
  std::map<std::string, int> perFont;
  for (const std::string& s : t.Source) perFont[s.substr(0, s.find(' '))]++;
  std::cout << "px_fontconv: " << what << ":";
  for (const auto& [name, n] : perFont) std::cout << " " << name << " " << n;
  std::cout << "\n";
}

int Usage() {
  std::cerr << "usage: px_fontconv OUT.cpp --8x16 FONT... --8x8 FONT...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string outPath = argv[1];
  std::vector<std::string> tallPaths, smallPaths, reduceRanges;
  std::vector<std::string>* into = nullptr;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--8x16") {
      into = &tallPaths;
    } else if (a == "--8x8") {
      into = &smallPaths;
    } else if (a == "--reduce") {
      into = &reduceRanges;
    } else if (into) {
      into->push_back(a);
    } else {
      return Usage();
    }
  }
  if (tallPaths.empty() || smallPaths.empty()) return Usage();
  std::array<bool, 256> reduce{};
  for (const auto& r : reduceRanges) {
    unsigned first = 0, last = 0;
    char dash = 0;
    std::istringstream in(r);
    if (!(in >> first)) return Usage();
    last = first;
    if (in >> dash && (dash != '-' || !(in >> last))) return Usage();
    if (first > last || last > 255) return Usage();
    for (unsigned ch = first; ch <= last; ++ch) reduce[ch] = true;
  }

  std::vector<PsfFont> tallFonts, smallFonts;
  for (const auto& p : tallPaths) {
    auto f = LoadFont(p);
    if (!f) return 1;
    tallFonts.push_back(std::move(*f));
  }
  for (const auto& p : smallPaths) {
    auto f = LoadFont(p);
    if (!f) return 1;
    smallFonts.push_back(std::move(*f));
  }
  if (!CheckHeights(tallFonts, 16) || !CheckHeights(smallFonts, 8)) return 1;

  Table tall, small;
  tall.Height = 16;
  small.Height = 8;
  Fill(tall, tallFonts);
  Fill(small, smallFonts);
  for (int ch = 0; ch < 256; ++ch) {
    if (reduce[ch]) small.Glyphs[ch].clear();
  }

  bool complete = true;
  for (int ch = 0; ch < 256; ++ch) {
    if (tall.Glyphs[ch].empty()) {
      std::cerr << "px_fontconv: no 8 x 16 glyph for character " << ch << "\n";
      complete = false;
      continue;
    }
    if (small.Glyphs[ch].empty()) {
      small.Glyphs[ch] = ReduceTo8Rows(tall.Glyphs[ch]);
      small.Source[ch] = "reduced from " + tall.Source[ch];
    }
  }
  if (!complete) return 1;

  std::ostringstream out;
  out << "// Generated by px_fontconv from the system's console fonts. Do not edit.\n"
         "#include \"platform/screen_fonts.h\"\n\nnamespace px {\nnamespace {\n\n";
  WriteTable(out, small, "kGlyphs8x8");
  WriteTable(out, tall, "kGlyphs8x16");
  out << "}  // namespace\n\n"
         "const uint8_t* Glyph8x8(uint8_t ch) { return kGlyphs8x8[ch]; }\n"
         "const uint8_t* Glyph8x16(uint8_t ch) { return kGlyphs8x16[ch]; }\n\n"
         "}  // namespace px\n";

  std::string tmp = outPath + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary);
    f << out.str();
    if (!f) {
      std::cerr << "px_fontconv: cannot write " << tmp << "\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), outPath.c_str()) != 0) {
    std::cerr << "px_fontconv: cannot write " << outPath << "\n";
    return 1;
  }
  Summarise(small, "8 x 8");
  Summarise(tall, "8 x 16");
  return 0;
}
