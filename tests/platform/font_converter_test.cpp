// The build-time font converter on small hand-made PSF fonts: the Unicode
// table decides which glyph a character gets, fonts are searched in order,
// and an 8-row glyph that no small font holds is reduced from the tall one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "support/temp_dir.h"

namespace px {
namespace {

namespace fs = std::filesystem;

using Glyph = std::vector<uint8_t>;

// A font to write: glyphs and, for each, the code points it stands for and
// the code point sequences listed after them.
struct FontSpec {
  int Height = 16;
  std::vector<Glyph> Glyphs;
  std::vector<std::vector<char32_t>> Singles;
  std::vector<std::vector<std::vector<char32_t>>> Sequences;

  int Add(Glyph g, std::vector<char32_t> singles, std::vector<std::vector<char32_t>> sequences = {}) {
    Glyphs.push_back(std::move(g));
    Singles.push_back(std::move(singles));
    Sequences.push_back(std::move(sequences));
    return static_cast<int>(Glyphs.size()) - 1;
  }
};

void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// PSF1 holds 256 or 512 glyphs: the font is padded with blank, unlisted ones.
std::string Psf1(FontSpec f) {
  while (f.Glyphs.size() < 256 || (f.Glyphs.size() > 256 && f.Glyphs.size() < 512)) f.Add(Glyph(f.Height, 0), {});
  std::string s{'\x36', '\x04', static_cast<char>(f.Glyphs.size() == 512 ? 3 : 2), static_cast<char>(f.Height)};
  for (const Glyph& g : f.Glyphs) s.append(g.begin(), g.end());
  for (std::size_t i = 0; i < f.Glyphs.size(); ++i) {
    for (char32_t c : f.Singles[i]) Put16(s, c);
    for (const auto& seq : f.Sequences[i]) {
      Put16(s, 0xFFFE);
      for (char32_t c : seq) Put16(s, c);
    }
    Put16(s, 0xFFFF);
  }
  return s;
}

std::string Psf2(const FontSpec& f) {
  std::string s{'\x72', '\xB5', '\x4A', '\x86'};
  Put32(s, 0);
  Put32(s, 32);
  Put32(s, 1);  // has a Unicode table
  Put32(s, static_cast<uint32_t>(f.Glyphs.size()));
  Put32(s, static_cast<uint32_t>(f.Height));
  Put32(s, static_cast<uint32_t>(f.Height));
  Put32(s, 8);
  for (const Glyph& g : f.Glyphs) s.append(g.begin(), g.end());
  for (std::size_t i = 0; i < f.Glyphs.size(); ++i) {
    for (char32_t c : f.Singles[i]) AppendUtf8(s, c);
    for (const auto& seq : f.Sequences[i]) {
      s += '\xFE';
      for (char32_t c : seq) AppendUtf8(s, c);
    }
    s += '\xFF';
  }
  return s;
}

// A font with a glyph for every code page 437 character but those in
// `skip`; glyph rows are `fill` and the character number, so each is
// recognisable.
FontSpec Cp437Font(int height, uint8_t fill, std::vector<int> skip = {}) {
  FontSpec f;
  f.Height = height;
  for (int ch = 0; ch < 256; ++ch) {
    Glyph g(height, fill);
    g[height - 1] = static_cast<uint8_t>(ch);
    bool skipped = std::find(skip.begin(), skip.end(), ch) != skip.end();
    f.Add(g, skipped ? std::vector<char32_t>{} : std::vector<char32_t>{Cp437ToUnicode(static_cast<uint8_t>(ch))});
  }
  return f;
}

using Tables = std::map<std::string, std::vector<Glyph>>;

// Reads the glyph arrays back from the generated source.
Tables ParseOutput(const fs::path& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Tables t;
  for (const char* name : {"kGlyphs8x8", "kGlyphs8x16"}) {
    std::size_t at = text.find(std::string("constexpr uint8_t ") + name);
    if (at == std::string::npos) continue;
    at = text.find("= {", at) + 3;
    std::vector<Glyph>& glyphs = t[name];
    for (int ch = 0; ch < 256; ++ch) {
      std::size_t open = text.find('{', at), close = text.find('}', open);
      Glyph g;
      const char* p = text.c_str() + open + 1;
      while (p < text.c_str() + close) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 16);
        if (end == p) break;
        g.push_back(static_cast<uint8_t>(v));
        p = end;
        while (*p == ',' || *p == ' ') ++p;
      }
      glyphs.push_back(g);
      at = close + 1;
    }
  }
  return t;
}

class FontConverter : public ::testing::Test {
 protected:

  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  // Runs the converter; returns its exit status.
  int Run(const std::string& args) {
    std::string cmd = std::string("'") + PX_BINARY_DIR + "/src/platform/px_fontconv' '" + Out().string() + "' " +
                      args + " > '" + (dir_ / "log").string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Log() {
    std::ifstream in(dir_ / "log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path Out() const { return dir_ / "out.cpp"; }

  test::TempDir Temp;
  fs::path dir_ = Temp.Path();
};

TEST_F(FontConverter, TakesEachGlyphFromTheFirstFontThatListsItsCodePoint) {
  // The first tall font lists 'A' only inside a sequence, which does not
  // count, and has character 16's pointer only under its alternate code
  // point; the second (PSF2) supplies 'A'.
  FontSpec tall = Cp437Font(16, 0x10, {'A', 16});
  tall.Singles['A'] = {};
  tall.Sequences['A'] = {{U'A', 0x0301}};
  tall.Singles[16] = {0x25B6};
  FontSpec spare;
  spare.Height = 16;
  spare.Add(Glyph(16, 0xAA), {U'A'});
  // The small font lacks 'B' and has its own 'C', which --reduce replaces.
  FontSpec small = Cp437Font(8, 0x08, {'B'});
  FontSpec tallB = tall;
  tallB.Glyphs['B'] = {0, 0, 0xC6, 0xC6, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0};

  fs::path t = Write("tall.psf", Psf1(tallB)), s2 = Write("spare.psfu", Psf2(spare)), sm = Write("small.psf", Psf1(small));
  ASSERT_EQ(Run("--8x16 '" + t.string() + "' '" + s2.string() + "' --8x8 '" + sm.string() + "' --reduce 67"), 0)
      << Log();
  Tables out = ParseOutput(Out());
  ASSERT_EQ(out["kGlyphs8x16"].size(), 256u);
  ASSERT_EQ(out["kGlyphs8x8"].size(), 256u);
  const auto& big = out["kGlyphs8x16"];
  const auto& little = out["kGlyphs8x8"];

  EXPECT_EQ(big['A'], Glyph(16, 0xAA)) << "the sequence entry is no glyph for 'A'";
  EXPECT_EQ(big[16], tallB.Glyphs[16]) << "character 16 through its alternate";
  for (int ch : {0, int{'Z'}, 200, 255}) {
    EXPECT_EQ(big[ch], tallB.Glyphs[ch]) << ch;
    EXPECT_EQ(little[ch], small.Glyphs[ch]) << ch;
  }
  // 'B' is reduced from the tall glyph: the doubled rows go, the shape keeps
  // its baseline on row 6.
  EXPECT_EQ(little['B'], (Glyph{0xC6, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0}));
  // 'C' is in the --reduce range: its tall glyph (fifteen equal rows over a
  // last one of 'C') replaces the small font's.
  EXPECT_EQ(little['C'][0], 0x10);
  EXPECT_EQ(little['C'][7], 'C');
}

TEST_F(FontConverter, FailsWhenACharacterHasNoGlyphOrAFontIsBroken) {
  fs::path tall = Write("tall.psf", Psf1(Cp437Font(16, 0x10, {200})));
  fs::path small = Write("small.psf", Psf1(Cp437Font(8, 0x08)));
  EXPECT_NE(Run("--8x16 '" + tall.string() + "' --8x8 '" + small.string() + "'"), 0);
  EXPECT_NE(Log().find("character 200"), std::string::npos) << Log();
  EXPECT_FALSE(fs::exists(Out())) << "no partial output";

  std::string cut = Psf1(Cp437Font(16, 0x10));
  cut.resize(cut.size() / 2);
  fs::path truncated = Write("cut.psf", cut);
  EXPECT_NE(Run("--8x16 '" + truncated.string() + "' --8x8 '" + small.string() + "'"), 0);
  EXPECT_NE(Log().find("truncated"), std::string::npos) << Log();

  EXPECT_NE(Run("--8x16 '" + small.string() + "' --8x8 '" + small.string() + "'"), 0) << "wrong height";
  EXPECT_NE(Run("--8x16 '" + (dir_ / "missing.psf").string() + "' --8x8 '" + small.string() + "'"), 0);
}

}  // namespace
}  // namespace px
