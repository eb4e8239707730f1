// `rlekit stereogram` as a user runs it: the files it writes, the same
// picture for any number of threads, and every refusal with its exit status
// and nothing left on disk.
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "tools/rlekit_test_util.h"

namespace px::rlekit::test {
namespace {

// A 16-bit PGM of a half sphere, white near.
void WriteSpherePgm(const std::string& path, int w, int h) {
  // The sphere stands in the middle with a radius of 0.4 of the height, and the depth is the
  // height of its surface. For 300 x 200 the radius is 80: at (150, 100) q is 1 and the sample
  // 65535; at (198, 100) dx is 0.6, q is 0.64 and the sample 0.8 of that, 52428; from x = 230 on
  // it is 0.
  std::ofstream f(path, std::ios::binary);
  f << "P5\n" << w << " " << h << "\n65535\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x - w / 2.0) / (0.4 * h), dy = (y - h / 2.0) / (0.4 * h);
      const double q = 1 - dx * dx - dy * dy;
      // Outside the disc q is negative and has no real square root, so it is tested before the
      // root is taken.
      const auto v = static_cast<unsigned>(q > 0 ? std::lround(65535 * std::sqrt(q)) : 0);
      // A PGM with a maximum above 255 stores two bytes a sample, the high one first.
      f.put(static_cast<char>(v >> 8)).put(static_cast<char>(v & 255));
    }
}

// The defaults are values that a PNG read in full cannot have, such as a colour type of -1, so a
// field that was not filled in does not pass for a real one. Tests check Read before they trust
// the rest.
struct PngFacts {
  bool Read = false;
  unsigned Width = 0, Height = 0;
  int BitDepth = 0, ColourType = -1;
  bool HasResolution = false;
  png_uint_32 PerMetreX = 0, PerMetreY = 0;
  int Unit = -1;
  std::vector<uint8_t> Pixels;  // one byte a pixel, 0 or 1
};

// Takes any PNG for its header facts, and the format test below uses it so. Pixels has its meaning
// of 0 or 1 for one-bit pictures only, as one byte a pixel is kept whatever the format.
PngFacts ReadBilevelPng(const std::string& path) {
  PngFacts facts;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return facts;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error in the calls below by jumping back here. The result is then a new
  // PngFacts with Read false, so a picture read in part is not taken for a whole one.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return PngFacts{};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  facts.Width = png_get_image_width(png, info);
  facts.Height = png_get_image_height(png, info);
  // The header facts have to be fetched before png_read_update_info: after it libpng describes the
  // unpacked rows, and a one-bit picture would report a depth of 8.
  facts.BitDepth = png_get_bit_depth(png, info);
  facts.ColourType = png_get_color_type(png, info);
  facts.HasResolution = png_get_pHYs(png, info, &facts.PerMetreX, &facts.PerMetreY, &facts.Unit) != 0;
  png_set_packing(png);
  png_read_update_info(png, info);
  // The row size is asked for after the update, when it counts unpacked pixels: a one-bit row of
  // 600 dots takes 75 bytes in the file and 600 here.
  std::vector<uint8_t> row(png_get_rowbytes(png, info));
  for (unsigned y = 0; y < facts.Height; ++y) {
    png_read_row(png, row.data(), nullptr);
    // Rows of more than one byte a pixel are longer than Width; just their first Width bytes are
    // kept.
    facts.Pixels.insert(facts.Pixels.end(), row.begin(), row.begin() + facts.Width);
  }
  // Reads on to the end of the file's chunks, so a file cut off after its last row counts as
  // unreadable too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  facts.Read = true;
  return facts;
}

// Any PNG's pixels as 8-bit RGB, row by row (empty when it cannot be read).
std::vector<uint8_t> ReadRgb(std::FILE* f) {
  std::vector<uint8_t> rgb;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    // The file stays open here, as it belongs to the caller, which closes it whether or not the
    // reading worked.
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // Expanding turns palette entries into RGB and greys of fewer than 8 bits into whole bytes; the
  // next call then makes three equal samples of each grey. Together they give 3 bytes a pixel for
  // any picture without transparency or 16-bit samples.
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  std::vector<uint8_t> row(png_get_rowbytes(png, info));
  for (unsigned y = 0; y < png_get_image_height(png, info); ++y) {
    png_read_row(png, row.data(), nullptr);
    rgb.insert(rgb.end(), row.begin(), row.end());
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return rgb;
}

std::vector<uint8_t> PngAsRgb(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::vector<uint8_t> rgb = ReadRgb(f);
  std::fclose(f);
  return rgb;
}

// The samples of a binary 8-bit PGM.
std::vector<uint8_t> PgmSamples(const std::string& path, int& w, int& h) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> w >> h >> maxval;
  // One whitespace byte ends the header. It is taken by hand because the samples are binary, and
  // skipping whitespace would also eat leading samples that happen to look like it.
  f.get();
  std::vector<uint8_t> v(static_cast<std::size_t>(w) * h);
  f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size()));
  // A read that comes up short sets the stream's fail state, so a truncated file gives an empty
  // vector just as a wrong header does. Bytes after the samples go unnoticed.
  return magic == "P5" && maxval == 255 && f ? v : std::vector<uint8_t>{};
}

TEST(RlekitStereogram, OneBitPngWithItsResolutionAndTheSameDotsAsThePgm) {
  TempFolder dir;
  WriteSpherePgm(dir / "sphere.pgm", 300, 200);
  // 4 x 2 inches at 150 DPI make the 600 x 300 dots expected below.
  const CliResult png = Rlekit({"stereogram", dir / "sphere.pgm", "-o", dir / "out.png", "--size", "4x2in",
                                "--dpi", "150", "--seed", "7"});
  ASSERT_EQ(png.Status, 0) << png.Err;
  EXPECT_EQ(png.Out, dir / "out.png" + ": 600 x 300 dots (4.00 x 2.00 in) for print at 150 DPI, eyes meet 31.8 mm apart, "
                                     "39 depth planes, seed 7\n");
  const PngFacts facts = ReadBilevelPng(dir / "out.png");
  ASSERT_TRUE(facts.Read);
  EXPECT_EQ(facts.Width, 600u);
  EXPECT_EQ(facts.Height, 300u);
  EXPECT_EQ(facts.BitDepth, 1);
  EXPECT_EQ(facts.ColourType, PNG_COLOR_TYPE_GRAY);
  ASSERT_TRUE(facts.HasResolution);
  EXPECT_EQ(facts.Unit, PNG_RESOLUTION_METER);
  // PNG stores whole dots per metre, so 5905.5 is rounded up.
  EXPECT_EQ(facts.PerMetreX, 5906u);  // 150 / 0.0254
  EXPECT_EQ(facts.PerMetreY, 5906u);

  // The same seed, size and resolution as above, so just the file format differs and the dots can
  // be compared one by one.
  const CliResult pgm = Rlekit({"stereogram", dir / "sphere.pgm", "-o", dir / "out.pgm", "--size", "4x2in",
                                "--dpi", "150", "--seed", "7", "--quiet"});
  ASSERT_EQ(pgm.Status, 0) << pgm.Err;
  EXPECT_EQ(pgm.Out, "");
  int w = 0, h = 0;
  const std::vector<uint8_t> grey = PgmSamples(dir / "out.pgm", w, h);
  ASSERT_EQ(grey.size(), facts.Pixels.size());
  // Counted over all 180000 dots; the share must lie between 0.468 and 0.508, which shows that the
  // default density reaches the picture.
  long white = 0;
  for (std::size_t i = 0; i < grey.size(); ++i) {
    ASSERT_EQ(grey[i], facts.Pixels[i] ? 255 : 0) << "pixel " << i;
    white += facts.Pixels[i];
  }
  // Density 125 of 256: about 49 % white.
  EXPECT_NEAR(static_cast<double>(white) / grey.size(), 125.0 / 256, 0.02);
}

// Plain dots, and oversampled rows (whose bands are painted in parts by
// any thread) through an encoder that takes rows (PNG) and one that takes
// whole bands (PGM).
TEST(RlekitStereogram, SeedGivesTheSameBytesForAnyThreadCount) {
  TempFolder dir;
  WriteSpherePgm(dir / "sphere.pgm", 400, 300);
  struct Case {
    std::string Ext;
    std::vector<std::string> Args;
  };
  const Case cases[] = {{".png", {}}, {".png", {"--oversample", "4"}}, {".pgm", {"--oversample", "3"}}};
  for (const Case& c : cases) {
    // Args is either empty or an option followed by its value; the two subscripts rely on that.
    SCOPED_TRACE(c.Ext + (c.Args.empty() ? "" : " " + c.Args[0] + " " + c.Args[1]));
    // Each run writes a file of its own name and returns its bytes, so a run that wrote nothing
    // cannot be compared with the file of an earlier one.
    const auto make = [&](const std::string& name, const std::string& threads, const std::string& seed) {
      std::vector<std::string> args = {"stereogram", dir / "sphere.pgm", "-o", dir / (name + c.Ext), "--size",
                                       "1500x1100", "--seed", seed, "--threads", threads, "--quiet"};
      args.insert(args.end(), c.Args.begin(), c.Args.end());
      const CliResult r = Rlekit(args);
      EXPECT_EQ(r.Status, 0) << r.Err;
      return ReadText(dir / (name + c.Ext));
    };
    const std::string one = make("one", "1", "42");
    // One bit for each of the 1500 x 1100 dots is 206250 bytes. The bound keeps the equalities
    // below from holding between two empty or cut-off files.
    EXPECT_GT(one.size(), 1500u * 1100 / 8);
    EXPECT_EQ(make("eight", "8", "42"), one);
    EXPECT_EQ(make("again", "3", "42"), one);
    // Without this the test would also pass if the seed were ignored.
    EXPECT_NE(make("other", "8", "43"), one);
  }
}

// The .RLE picture's depth rows are the picture its decoded depth shows.
TEST(RlekitStereogram, RlePictureGivesThePictureOfItsDepthRows) {
  TempFolder dir;
  // No size is given, so the picture takes that of the depth image, 512 x 512, which is 5.12
  // inches a side at 100 DPI.
  const CliResult rle = Rlekit({"stereogram", Fixture("W01SPHER.RLE"), "-o", dir / "rle.pgm", "--dpi", "100",
                                "--seed", "3"});
  ASSERT_EQ(rle.Status, 0) << rle.Err;
  EXPECT_NE(rle.Out.find("512 x 512 dots (5.12 x 5.12 in) for a screen at 100 DPI"), std::string::npos) << rle.Out;
  const CliResult pgm = Rlekit({"stereogram", Fixture("W01SPHER.depth.pgm"), "-o", dir / "pgm.pgm", "--dpi", "100",
                                "--seed", "3"});
  ASSERT_EQ(pgm.Status, 0) << pgm.Err;
  EXPECT_EQ(ReadText(dir / "rle.pgm"), ReadText(dir / "pgm.pgm"));
}

TEST(RlekitStereogram, DashWritesThePngToStandardOutput) {
  TempFolder dir;
  WriteSpherePgm(dir / "sphere.pgm", 200, 100);
  const CliResult file = Rlekit({"stereogram", dir / "sphere.pgm", "-o", dir / "out.png", "--dpi", "72", "--seed", "1"});
  const CliResult out = Rlekit({"stereogram", dir / "sphere.pgm", "-o", "-", "--dpi", "72", "--seed", "1"});
  ASSERT_EQ(out.Status, 0) << out.Err;
  // Standard output must be the PNG and nothing else: the report line that a run without --quiet
  // prints would corrupt the image if it were mixed in.
  EXPECT_EQ(out.Out, ReadText(dir / "out.png"));
  EXPECT_EQ(out.Err, "");
}

struct BadCase {
  const char* Name;
  std::vector<std::string> Args;  // after "stereogram"; IN is the depth image, OUT the output
  // 2 for wrong arguments and for files that cannot be used, 1 for the .RLE picture whose contents
  // are damaged.
  int Status;
  const char* Message;  // part of the one error line
};

TEST(RlekitStereogram, RefusesBadInputWithOneLineAndLeavesNoFile) {
  // The depth image is 60 dots wide, which is too narrow for the eyes at the default 96 DPI. Cases
  // that have to get past that check therefore set a size or a low resolution: 60 dots at 20 DPI
  // are 3 inches, and 200 at 72 DPI are 2.8. The case that is meant to be too narrow has 300 dots
  // at 300 DPI, one inch.
  const BadCase cases[] = {
      {"unknown option", {"IN", "-o", "OUT.png", "--colour"}, 2, "unknown option '--colour'"},
      {"no output", {"IN"}, 2, "needs an output file"},
      {"no input", {"-o", "OUT.png"}, 2, "needs a depth image"},
      {"unknown output kind", {"IN", "-o", "OUT.tif"}, 2, "cannot tell the kind of output"},
      {"missing input", {"MISSING.png", "-o", "OUT.png"}, 2, "cannot read"},
      {"not an image", {"TEXT.png", "-o", "OUT.png"}, 2, "is neither a PNG"},
      {"directory as input", {"DIR", "-o", "OUT.png"}, 2, "it is a directory"},
      {"zero size", {"IN", "-o", "OUT.png", "--size", "0x100"}, 2, "both sides must be above 0"},
      {"size not a size", {"IN", "-o", "OUT.png", "--size", "big"}, 2, "is not W x H"},
      {"too many dots", {"IN", "-o", "OUT.png", "--size", "40000x40000"}, 2, "too large"},
      {"huge paper size", {"IN", "-o", "OUT.png", "--size", "100x100in", "--dpi", "9600"}, 2, "too large"},
      {"side too long", {"IN", "-o", "OUT.png", "--size", "300000x2"}, 2, "too large"},
      {"size and paper", {"IN", "-o", "OUT.png", "--size", "10x10in", "--paper", "a4"}, 2, "not both"},
      {"unknown paper", {"IN", "-o", "OUT.png", "--paper", "b5"}, 2, "unknown paper 'b5'"},
      {"bad orientation", {"IN", "-o", "OUT.png", "--paper", "a4,sideways"}, 2, "not landscape or portrait"},
      {"dpi zero", {"IN", "-o", "OUT.png", "--dpi", "0"}, 2, "DPI '0'"},
      {"one depth plane", {"IN", "-o", "OUT.png", "--size", "200x100", "--dpi", "1"}, 2, "1 depth plane"},
      {"narrower than the eyes", {"IN", "-o", "OUT.png", "--size", "300x100", "--dpi", "300"}, 2,
       "not wider than the eye separation"},
      {"eye without a length", {"IN", "-o", "OUT.png", "--eye", "3ft"}, 2, "eye separation '3ft'"},
      {"eye zero", {"IN", "-o", "OUT.png", "--eye", "0mm"}, 2, "eye separation '0mm'"},
      {"depth one", {"IN", "-o", "OUT.png", "--depth", "1"}, 2, "depth '1'"},
      {"depth fraction over one", {"IN", "-o", "OUT.png", "--depth", "4/3"}, 2, "depth '4/3'"},
      {"density zero", {"IN", "-o", "OUT.png", "--density", "0"}, 2, "density '0'"},
      {"density too high", {"IN", "-o", "OUT.png", "--density", "256"}, 2, "density '256'"},
      {"seed not a number", {"IN", "-o", "OUT.png", "--seed", "-1"}, 2, "seed '-1'"},
      {"threads zero", {"IN", "-o", "OUT.png", "--threads", "0"}, 2, "threads '0'"},
      {"output in a missing folder", {"IN", "-o", "NOWHERE/OUT.png", "--size", "200x100", "--dpi", "72"}, 2, "cannot write"},
      {"output is the input", {"IN", "-o", "IN"}, 2, "is the input file itself"},
      {"invalid .RLE", {"BAD.RLE", "-o", "OUT.png"}, 1, "is not a valid .RLE picture"},
      {"missing texture", {"IN", "-o", "OUT.png", "--dpi", "20", "--texture", "MISSING.png"}, 2, "cannot read"},
      {"texture not an image", {"IN", "-o", "OUT.png", "--dpi", "20", "--texture", "TEXT.png"}, 2, "is neither a PNG, a PGM/PPM nor a JPEG image"},
      {"bad hex colour", {"IN", "-o", "OUT.png", "--dots", "ff00zz,00ff00"}, 2, "dots 'ff00zz,00ff00'"},
      {"one colour", {"IN", "-o", "OUT.png", "--dots", "#ff0000"}, 2, "give 2 to 256 colours"},
      {"one grey level", {"IN", "-o", "OUT.png", "--dots", "grey:1"}, 2, "the count must be from 2 to 256"},
      {"dots and texture", {"IN", "-o", "OUT.png", "--dots", "grey:4", "--texture", "IN"}, 2, "not both"},
      {"tile without a texture", {"IN", "-o", "OUT.png", "--tile", "own"}, 2, "--tile is the width of a --texture"},
      {"tile of no width", {"IN", "-o", "OUT.png", "--texture", "IN", "--tile", "0"}, 2, "tile width '0'"},
      {"no oversampling", {"IN", "-o", "OUT.png", "--oversample", "0"}, 2, "oversampling '0'"},
      {"oversampling nine", {"IN", "-o", "OUT.png", "--oversample", "9"}, 2, "oversampling '9'"},
      {"unknown glasses", {"IN", "-o", "OUT.png", "--anaglyph", "blue-red"}, 2, "unknown anaglyph 'blue-red'"},
      {"coloured anaglyph", {"IN", "-o", "OUT.png", "--anaglyph", "red-cyan", "--dots", "colours:4"}, 2,
       "black and white or grey dots"},
      {"anaglyph with guides", {"IN", "-o", "OUT.png", "--anaglyph", "red-cyan", "--guides"}, 2, "no --guides"},
      {"colours as PGM", {"IN", "-o", "OUT.pgm", "--dots", "colours:3"}, 2, "use .png or .ppm"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new folder for each case, so a file left behind by one cannot show up in the listing of
    // the next.
    TempFolder dir;
    WriteSpherePgm(dir / "in.pgm", 60, 40);
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the tool runs.
    std::ofstream(dir / "text.png") << "hello\n";
    fs::create_directory(dir / "dir");
    std::string bad = ReadText(Fixture("W01SPHER.RLE"));
    // Flips one bit in the middle and keeps the length, so the picture has to be refused for its
    // contents and not for being cut short.
    bad[bad.size() / 2] ^= 0x01;
    std::ofstream(dir / "bad.RLE", std::ios::binary) << bad;
    // Listed once all the inputs exist, so any difference after the run is the tool's doing.
    const std::vector<std::string> before = dir.Names();

    // Upper-case names stand for the files made above.
    const std::map<std::string, std::string> files = {
        {"IN", "in.pgm"}, {"MISSING.png", "missing.png"}, {"TEXT.png", "text.png"}, {"DIR", "dir"},
        {"BAD.RLE", "bad.RLE"}, {"OUT.png", "out.png"}, {"OUT.tif", "out.tif"}, {"NOWHERE/OUT.png", "nowhere/out.png"},
        {"OUT.jpg", "out.jpg"}, {"OUT.pgm", "out.pgm"}};
    std::vector<std::string> args = {"stereogram"};
    // An argument is replaced only when the whole of it is a key. That is why NOWHERE/OUT.png has
    // an entry of its own, while values such as a4,sideways pass through as they are.
    for (const std::string& a : c.Args) args.push_back(files.count(a) ? dir / files.at(a) : a);
    const CliResult r = Rlekit(args);
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    // Searching backwards from position 0 can match at the very start only, so this tests for a
    // prefix.
    EXPECT_EQ(r.Err.rfind("rlekit: ", 0), 0u) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_EQ(r.Out, "");
    // Neither the output nor a temporary file may remain after a refusal.
    EXPECT_EQ(dir.Names(), before);
  }
}

TEST(RlekitStereogram, SizesOnPaperAndInUnits) {
  struct SizeCase {
    std::vector<std::string> Args;
    // Part of the report line. Where it runs on to "eyes" it also shows that no note about a
    // turned sheet stands in between, as an orientation was given. Lengths and paper count as
    // print, at 300 DPI unless told otherwise; plain dots count as a screen, at 96.
    const char* Size;
  };
  // Sizes are rounded to whole dots first, and the inches shown are worked out from those dots.
  // Letter at 75 DPI is 8.5 x 75 = 637.5, so 638 dots, which are shown as 8.51 in; 20 cm at 50 DPI
  // is 393.7, so 394 dots and 7.88 in.
  const SizeCase cases[] = {
      // The depth image is landscape: a sheet without an orientation turns.
      {{"--paper", "a4", "--dpi", "100"},
       "1169 x 827 dots (11.69 x 8.27 in) for print at 100 DPI (the sheet turned landscape to fit the depth image)"},
      {{"--paper", "a4,portrait", "--dpi", "100"}, "827 x 1169 dots (8.27 x 11.69 in) for print at 100 DPI, eyes"},
      {{"--paper", "A4,landscape", "--dpi", "100"}, "1169 x 827 dots (11.69 x 8.27 in) for print at 100 DPI, eyes"},
      {{"--paper", "letter", "--dpi", "75"}, "825 x 638 dots (11.00 x 8.51 in) for print at 75 DPI (the sheet turned"},
      {{"--size", "20x25cm", "--dpi", "50"}, "394 x 492 dots (7.88 x 9.84 in) for print at 50 DPI"},
      {{"--size", "8x2.5in"}, "2400 x 750 dots (8.00 x 2.50 in) for print at 300 DPI"},
      {{"--size", "640x480", "--dpi", "72"}, "640 x 480 dots (8.89 x 6.67 in) for a screen at 72 DPI"},
      {{"--size", "640x480"}, "640 x 480 dots (6.67 x 5.00 in) for a screen at 96 DPI, eyes meet 31.8 mm apart"},
      // The guides' strip comes out of the size asked for.
      {{"--size", "1200x675", "--guides"}, "1200 x 675 dots (12.50 x 7.03 in) for a screen at 96 DPI"},
  };
  TempFolder dir;
  WriteSpherePgm(dir / "in.pgm", 80, 60);
  for (const SizeCase& c : cases) {
    std::vector<std::string> args = {"stereogram", dir / "in.pgm", "-o", dir / "out.pgm", "--seed", "1"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const CliResult r = Rlekit(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find(c.Size), std::string::npos) << r.Out;
  }
}

// The pixel format follows the pattern: one bit for black and white dots, a
// palette at the fewest bits that hold every colour the pattern can make
// (grey levels, oversampled dots, colour lists, anaglyphs), 8-bit grey for
// more than 16 levels, RGB for textures. A palette only re-encodes: the
// colours are those of the same picture as an RGB PPM.
TEST(RlekitStereogram, PatternsChooseTheirPixels) {
  struct FormatCase {
    std::vector<std::string> Args;
    int BitDepth, ColourType;
  };
  // PNG palettes have 1, 2, 4 or 8 bits an entry, so the count of colours is rounded up to one of
  // these: 5 or 8 colours need 3 bits and get 4, 200 need 8, and the two of 102030,ffeedd fit in
  // 1.
  const FormatCase cases[] = {
      {{}, 1, PNG_COLOR_TYPE_GRAY},
      {{"--dots", "grey:8"}, 4, PNG_COLOR_TYPE_PALETTE},
      {{"--dots", "grey:32"}, 8, PNG_COLOR_TYPE_GRAY},
      {{"--dots", "grey:3", "--oversample", "2"}, 4, PNG_COLOR_TYPE_PALETTE},
      {{"--oversample", "3"}, 2, PNG_COLOR_TYPE_PALETTE},
      {{"--oversample", "8", "--guides"}, 4, PNG_COLOR_TYPE_PALETTE},
      {{"--dots", "colours:5"}, 4, PNG_COLOR_TYPE_PALETTE},
      {{"--dots", "colours:5", "--guides"}, 4, PNG_COLOR_TYPE_PALETTE},
      {{"--dots", "colours:200"}, 8, PNG_COLOR_TYPE_PALETTE},
      {{"--dots", "colours:5", "--oversample", "2"}, 8, PNG_COLOR_TYPE_RGB},
      {{"--dots", "102030,ffeedd"}, 1, PNG_COLOR_TYPE_PALETTE},
      {{"--texture", "TEXTURE"}, 8, PNG_COLOR_TYPE_RGB},
      {{"--anaglyph", "red-blue"}, 2, PNG_COLOR_TYPE_PALETTE},
      {{"--anaglyph", "red-cyan", "--dots", "grey:4"}, 4, PNG_COLOR_TYPE_PALETTE},
  };
  TempFolder dir;
  WriteSpherePgm(dir / "in.pgm", 80, 60);
  // The tool makes its own texture. At 20 DPI the 80 dots are 4 inches wide; at the default 96 DPI
  // they would be too narrow for the eyes.
  ASSERT_EQ(Rlekit({"stereogram", dir / "in.pgm", "-o", dir / "texture.png", "--dpi", "20", "--quiet"}).Status, 0);
  for (const FormatCase& c : cases) {
    // With an odd width of 301 the rows of 1, 2 and 4 bits a pixel all end inside a byte, so the
    // packing of the last pixels is tested too.
    std::vector<std::string> args = {"stereogram", dir / "in.pgm", "-o", dir / "out.png", "--size", "301x100",
                                     "--dpi", "72", "--seed", "5", "--quiet"};
    for (const std::string& a : c.Args) args.push_back(a == "TEXTURE" ? dir / "texture.png" : a);
    const CliResult r = Rlekit(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Just the header facts are used here; the colours are compared through PngAsRgb below.
    const PngFacts facts = ReadBilevelPng(dir / "out.png");
    ASSERT_TRUE(facts.Read);
    const std::string name = args.back();
    EXPECT_EQ(facts.BitDepth, c.BitDepth) << name;
    EXPECT_EQ(facts.ColourType, c.ColourType) << name;
    // Index 3 is the path after -o. The other arguments, the seed among them, stay the same, so
    // the second run makes the same picture.
    args[3] = dir / "out.ppm";
    ASSERT_EQ(Rlekit(args).Status, 0) << name;
    const std::string ppm = ReadText(dir / "out.ppm");
    const std::vector<uint8_t> rgb = PngAsRgb(dir / "out.png");
    ASSERT_EQ(ppm.rfind("P6\n", 0), 0u) << name;
    // Whatever precedes the last rgb.size() bytes is taken as the header. For 301 x 100 the
    // samples are 90300 bytes and the header the 15 before them.
    const std::size_t header = ppm.size() - rgb.size();
    // An unreadable PNG gives an empty rgb, and the comparison below would then hold between two
    // empty strings; the lower bound rules that out.
    EXPECT_TRUE(rgb.size() >= 301u * 100 * 3 && rgb.size() % (301 * 3) == 0) << name;  // guides add rows
    EXPECT_TRUE(ppm.compare(header, std::string::npos, std::string(rgb.begin(), rgb.end())) == 0) << name;
  }
  ASSERT_EQ(Rlekit({"stereogram", dir / "in.pgm", "-o", dir / "out.ppm", "--size", "300x100", "--dpi", "72"}).Status, 0);
  EXPECT_EQ(ReadText(dir / "out.ppm").rfind("P6\n300 100\n255\n", 0), 0u);
}

// A JPEG texture of flat 8 x 8 blocks, 64 x 16: block (bx, by) has the
// colour Block(bx, by).
uint32_t Block(int bx, int by) { return static_cast<uint32_t>(0x200000 * (bx + 1) + 0x004000 * (by + 2) + 0x20 * bx); }

void WriteBlockJpeg(const std::string& path) {
  const int w = 64, h = 16;
  std::vector<uint8_t> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Pixel (20, 9) lies in block (2, 1), whose colour is 0x60C040. In the last column, bx = 7,
      // the red sum passes 255 and wraps to 0; the bytes written here and the comparison in the
      // texture test both keep the low 8 bits, so they agree.
      const uint32_t c = Block(x / 8, y / 8);
      rgb.insert(rgb.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    }
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means rows without padding. Full chroma resolution (4:4:4) and quality 100 keep
  // each flat block close to its colour and stop it from bleeding into its neighbours. The null
  // pointer lets the library allocate the output, which is why tjFree releases it.
  ASSERT_EQ(tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_444, 100, TJFLAG_ACCURATEDCT), 0);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
  tjFree(jpeg);
  tjDestroy(tj);
}

// A flat depth map, all far.
void WriteFlatPgm(const std::string& path, int w, int h) {
  std::ofstream f(path, std::ios::binary);
  f << "P5\n" << w << " " << h << "\n255\n" << std::string(static_cast<std::size_t>(w) * h, '\0');
}

// A texture fills the picture from the middle outwards: the strip one far
// separation wide in the middle (90 dots at 72 DPI) shows it as it is, here
// at its own size, and the rest copies it.
TEST(RlekitStereogram, JpegTextureShowsAsItIsInTheMiddle) {
  TempFolder dir;
  WriteFlatPgm(dir / "in.pgm", 300, 40);
  WriteBlockJpeg(dir / "texture.jpg");
  const CliResult r = Rlekit({"stereogram", dir / "in.pgm", "-o", dir / "out.ppm", "--size", "300x40", "--dpi", "72",
                              "--texture", dir / "texture.jpg", "--tile", "own", "--quiet"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string ppm = ReadText(dir / "out.ppm");
  const std::string header = "P6\n300 40\n255\n";
  ASSERT_EQ(ppm.rfind(header, 0), 0u);
  // The offset is the header plus 3 bytes a pixel in rows of 300: pixel (1, 1) starts at 14 + 3 x
  // 301 = 917. Each char goes through uint8_t first, since a signed one above 127 would spread its
  // sign bits over the other channels.
  const auto at = [&](int x, int y) {
    const std::size_t i = header.size() + 3 * (static_cast<std::size_t>(y) * 300 + x);
    return static_cast<uint32_t>(static_cast<uint8_t>(ppm[i])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(ppm[i + 1])) << 8 | static_cast<uint8_t>(ppm[i + 2]);
  };
  // JPEG is lossy, so each channel may be off by up to 4. Blocks side by side differ by 32 in
  // blue, so this cannot mistake one for the next.
  const auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
      if (std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255)) > 4) return false;
    return true;
  };
  // The columns run from 106 to 193, which keeps them within the 90-dot strip around the middle at
  // 150.
  for (int y : {0, 5, 39})
    for (int x = 150 - 44; x < 150 + 44; ++x) {
      // Block centres only: the colours between blocks may blend.
      if (x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7) continue;
      // The 64 x 16 texture repeats from the picture's top left corner: at (130, 5) the column is
      // 130 % 64 = 2, so block (0, 0) with colour 0x208000 is expected.
      EXPECT_TRUE(near(at(x, y), Block(x % 64 / 8, y % 16 / 8))) << x << ", " << y << ": " << std::hex << at(x, y);
    }
}

// At 72 DPI the far plane's separation is 90 dots: two discs of radius 3
// centred 45 dots either side of the middle, in an 18-row strip that the
// picture gives up, so the image is the size asked for.
TEST(RlekitStereogram, GuidesAboveThePictureInsideTheSizeAskedFor) {
  TempFolder dir;
  WriteSpherePgm(dir / "in.pgm", 80, 60);
  const CliResult r = Rlekit({"stereogram", dir / "in.pgm", "-o", dir / "out.pgm", "--size", "432x288", "--dpi", "72",
                              "--guides", "--seed", "5"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("432 x 288 dots"), std::string::npos) << r.Out;
  int w = 0, h = 0;
  const std::vector<uint8_t> v = PgmSamples(dir / "out.pgm", w, h);
  ASSERT_EQ(w, 432);
  ASSERT_EQ(h, 288);
  const auto at = [&](int x, int y) { return v[static_cast<std::size_t>(y) * w + x]; };
  // The middle is 216, so the discs are centred on 171 and 261, and row 9 is the middle of the
  // strip. Black is looked for at the centre and near both edges of each disc.
  for (int x : {168, 171, 173, 258, 261, 263}) EXPECT_EQ(at(x, 9), 0) << x;
  // White just outside each disc, halfway between them and at both ends of the row.
  for (int x : {0, 166, 175, 216, 256, 265, 431}) EXPECT_EQ(at(x, 9), 255) << x;
  for (int x = 0; x < w; ++x) EXPECT_EQ(at(x, 1), 255) << x;
  // The picture below the strip is the one made at the height that is left.
  ASSERT_EQ(Rlekit({"stereogram", dir / "in.pgm", "-o", dir / "plain.pgm", "--size", "432x270", "--dpi", "72",
                    "--seed", "5"}).Status, 0);
  int pw = 0, ph = 0;
  const std::vector<uint8_t> plain = PgmSamples(dir / "plain.pgm", pw, ph);
  // 432 x 288 samples less the strip's 18 x 432 = 7776 leave the 432 x 270 of the plain picture.
  ASSERT_EQ(plain.size(), v.size() - 18u * w);
  // Skipping the strip's rows, the dots must match exactly: the guides may not change the pattern
  // that the seed gives.
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), v.begin() + 18 * w));
  // On paper too: the strip and the picture together are the sheet.
  const CliResult a5 = Rlekit({"stereogram", dir / "in.pgm", "-o", dir / "a5.png", "--paper", "a5,portrait", "--dpi",
                               "100", "--guides", "--quiet"});
  ASSERT_EQ(a5.Status, 0) << a5.Err;
  const PngFacts facts = ReadBilevelPng(dir / "a5.png");
  // A5 is 148 x 210 mm, which at 100 DPI is 582.7 x 826.8 and rounds to 583 x 827; the guides add
  // nothing to it.
  EXPECT_EQ(facts.Width, 583u);
  EXPECT_EQ(facts.Height, 827u);
}

TEST(RlekitStereogram, HelpDescribesTheOptions) {
  const CliResult r = Rlekit({"stereogram", "--help"});
  ASSERT_EQ(r.Status, 0);
  for (const char* option : {"--size", "--paper", "--dpi", "--nearest", "--eye", "--depth", "--invert", "--cross",
                             "--no-hidden-surface", "--density", "--seed", "--threads", "--quiet", "--title",
                             "--guides", "--dots", "--texture", "--oversample", "--anaglyph"})
    EXPECT_NE(r.Out.find(option), std::string::npos) << option;
  // The general help has to list the command as well, or a user would not find it.
  EXPECT_NE(Rlekit({"--help"}).Out.find("stereogram"), std::string::npos);
}

}  // namespace
}  // namespace px::rlekit::test
