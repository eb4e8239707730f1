// The rlekit commands as a user runs them: outputs against the reference
// pictures and the program's own code, and every error with its exit status
// and no file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "image_input/grey_image.h"
#include "rlekit/image_io.h"
#include "rle/rle_decode.h"
#include "rlekit_test_util.h"
#include "support/png_indices.h"

namespace px::rlekit::test {
namespace {

using px::test::ReadPngIndices;

const char* const Fixtures[] = {"W01SPHER", "W05LETTR", "W08PYRAM"};

// Lines split at CR LF.
std::vector<std::string> Lines(const std::string& text) {
  // A lone LF does not split, it stays inside its line. Empty text gives no lines.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // start ends up at the text's size just when the last line is closed by CR LF; an unfinished
  // line is reported here and is not in the result.
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

TEST(RlekitPs, MatchesTheReferencePostScriptButTheCommentLine) {
  for (const char* name : Fixtures) {
    SCOPED_TRACE(name);
    TempFolder dir;
    const CliResult r = Rlekit({"ps", Fixture(std::string(name) + ".RLE"), "-o", dir / "out.ps"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> got = Lines(ReadText(dir / "out.ps"));
    const std::vector<std::string> want = Lines(ReadText(Fixture(std::string(name) + ".ps")));
    // Must stop the test on a mismatch, since the loop indexes got by the length of want.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (i == 2) continue;  // the comment line with the date
      ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
    }
    // The skipped line may differ in its text but must still be a PostScript comment.
    EXPECT_EQ(got[2][0], '%');
    // The whole folder listing is compared, so a leftover temporary file would fail the test too.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.ps"});
  }
}

TEST(RlekitPs, DensityAndInversionChangeThePageButNotItsSize) {
  TempFolder dir;
  // The picture is copied because without -o the page is written beside it, under its name with
  // .ps.
  CopyFixture("W08PYRAM.RLE", dir / "W08PYRAM.RLE");
  const CliResult r = Rlekit({"ps", dir / "W08PYRAM.RLE", "--density", "255", "--invert"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"W08PYRAM.RLE", "W08PYRAM.ps"}));
  // Another density and inverted depth give another page of the same size.
  const std::string page = ReadText(dir / "W08PYRAM.ps");
  const std::string reference = ReadText(Fixture("W08PYRAM.ps"));
  EXPECT_EQ(Lines(page).size(), Lines(reference).size());
  // The date line near the top would make two whole pages differ anyway, so just the last 2000
  // bytes are compared, where the difference must come from the options.
  EXPECT_NE(page.substr(page.size() - 2000), reference.substr(reference.size() - 2000));
}

TEST(RlekitPng, PictureAreaMatchesTheReferenceViews) {
  for (const char* name : Fixtures) {
    for (const char* view : {"whiteblack", "redgreen", "redblue"}) {
      SCOPED_TRACE(std::string(name) + " " + view);
      TempFolder dir;
      const CliResult r = Rlekit({"png", Fixture(std::string(name) + ".RLE"), "--view", view, "-o", dir / "v.png"});
      ASSERT_EQ(r.Status, 0) << r.Err;
      int w = 0, h = 0, rw = 0, rh = 0;
      std::vector<uint8_t> got, want;
      std::string error;
      ASSERT_TRUE(ReadPngIndices(dir / "v.png", w, h, got, error)) << error;
      ASSERT_TRUE(ReadPngIndices(Fixture(std::string(name) + "." + view + ".png"), rw, rh, want, error)) << error;
      ASSERT_EQ(w, 640);
      ASSERT_EQ(h, 480);
      ASSERT_EQ(rw, 638);
      ASSERT_EQ(rh, 454);
      // The reference holds the picture area alone, 638 x 454, which lies in the 640 x 480 output
      // from column 1 and row 13. Its pixel 0,0 is therefore compared with index 13 * 640 + 1.
      for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x)
          ASSERT_EQ(got[(y + 13) * 640 + x + 1], want[y * rw + x]) << "picture pixel " << x << "," << y;
      // The frame around the picture and the footer strip's outline are white.
      EXPECT_EQ(got[12 * 640 + 0], 15);
      EXPECT_EQ(got[479 * 640 + 639], 15);
    }
  }
}

TEST(RlekitDecode, GivesTheReferenceDepthAsGrey) {
  for (const char* name : Fixtures) {
    SCOPED_TRACE(name);
    TempFolder dir;
    const CliResult r = Rlekit({"decode", Fixture(std::string(name) + ".RLE"), "-o", dir / "d.png"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    int w = 0, h = 0;
    std::vector<uint8_t> grey;
    std::string error;
    ASSERT_TRUE(ReadPngIndices(dir / "d.png", w, h, grey, error)) << error;
    const std::string pgm = ReadText(Fixture(std::string(name) + ".depth.pgm"));
    // The samples start right after this 14-byte header, so the reference files must have exactly
    // this text in front. A maximum of 63 means one byte a sample.
    const std::size_t header = std::string("P5\n512 512\n63\n").size();
    // decode writes one pixel for each sample across but the full 512 rows down. A width of 32
    // gives a repeat of 16, and pixel x is compared with reference column 16 * x.
    const int hRepeat = 512 / w;
    ASSERT_EQ(h, 512);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(grey[y * w + x], DepthToGrey(static_cast<uint8_t>(pgm[header + y * 512 + x * hRepeat])))
            << x << "," << y;
  }
}

// A depth image with smooth and flat parts, written as a 16-bit PGM.
std::string WriteScene(const std::string& path, int w, int h) {
  // A maximum above 255 makes each PGM sample two bytes, high byte first, which is the order of
  // the two push_back calls below.
  std::string s = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n65535\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      // Distance from the centre, as a fraction of half the shorter side. In a 100 x 60 image a
      // pixel 15 away gives 15 / 30 = 0.5 and so the value 32767; from 1 outwards the background
      // is flat.
      const double r = std::sqrt(dx * dx + dy * dy) / (std::min(w, h) / 2.0);
      const unsigned v = r < 1 ? static_cast<unsigned>(65535 * (1 - r)) : 8000;
      s.push_back(static_cast<char>(v >> 8));
      s.push_back(static_cast<char>(v & 255));
    }
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the caller hands the path to rlekit.
  std::ofstream(path, std::ios::binary) << s;
  return path;
}

TEST(RlekitEncode, DecodeGivesBackTheResampledDepthInTheImagesShape) {
  // Box: where the image lies in the grid (worked out by hand: the longer
  // side spans 512, the other in proportion, centred); 0 outside it.
  struct Case {
    // Size of the source image in pixels.
    int W, H;
    std::vector<std::string> Extra;
    int HRepeat, VRepeat;
    // Counted in samples and lines, after division by the repeats, not in the 512 units of the
    // page.
    int BoxX, BoxY, BoxW, BoxH;
  };
  const Case cases[] = {{100, 60, {}, 8, 8, 0, 13, 64, 38},        // 512 x 307 of 512 x 512
                        {512, 512, {}, 1, 1, 0, 0, 512, 512},
                        {700, 300, {"--vrepeat", "4"}, 1, 4, 0, 36, 512, 55},  // 219 units high
                        {1600, 900, {}, 1, 1, 0, 112, 512, 288},
                        {30, 90, {}, 8, 8, 21, 0, 21, 64},          // tall: 171 units wide
                        {40, 40, {"--hrepeat", "2", "--vrepeat", "128"}, 2, 128, 0, 0, 256, 4},
                        {128, 512, {}, 1, 1, 0, 0, 512, 512}};  // the shape decode writes fills it
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
    TempFolder dir;
    const std::string image = WriteScene(dir / "scene.pgm", c.W, c.H);
    // Brackets and the backslash are special in PostScript strings; info must give the title back
    // unchanged further down.
    std::vector<std::string> args = {"encode", image, "-o", dir / "OUT.RLE", "--title", "Scene (1) \\ x"};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    CliResult r = Rlekit(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    // True when the box covers the grid both ways. For 100 x 60 the width matches, 64 = 512 / 8,
    // but 38 lines are not 64, so encode must say that the image keeps its shape.
    const bool whole = c.BoxW == 512 / c.HRepeat && c.BoxH == 512 / c.VRepeat;
    EXPECT_EQ(r.Out.find("keeps its shape") != std::string::npos, !whole) << r.Out;
    if (!whole) {
      EXPECT_NE(r.Out.find(std::to_string(c.BoxW) + " x " + std::to_string(c.BoxH) + " samples in the middle"),
                std::string::npos) << r.Out;
    }
    r = Rlekit({"decode", dir / "OUT.RLE", "-o", dir / "back.png"});
    ASSERT_EQ(r.Status, 0) << r.Err;

    image::GreyImage img;
    std::string error;
    ASSERT_TRUE(image::ReadGreyImage(image, img, error));
    const int width = 512 / c.HRepeat;
    // The expected samples come from the program's own resampling at the box's size. This test
    // therefore checks placement, encoding and decoding, not the resampling itself.
    const std::vector<uint8_t> inside = ResampleToDepth(img, c.BoxW, c.BoxH);
    int w = 0, h = 0;
    std::vector<uint8_t> grey;
    ASSERT_TRUE(ReadPngIndices(dir / "back.png", w, h, grey, error));
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, 512);
    for (int y = 0; y < 512; ++y) {
      const int gy = y / c.VRepeat;
      for (int x = 0; x < width; ++x) {
        const bool in = x >= c.BoxX && x < c.BoxX + c.BoxW && gy >= c.BoxY && gy < c.BoxY + c.BoxH;
        // inside has no margins, so the box's corner is subtracted before indexing; the range
        // check must come first.
        const uint8_t depth = in ? inside[(gy - c.BoxY) * c.BoxW + (x - c.BoxX)] : 0;
        ASSERT_EQ(grey[y * w + x], DepthToGrey(depth)) << x << "," << y;
      }
    }

    r = Rlekit({"info", dir / "OUT.RLE"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("Title:       Scene (1) \\ x"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("H repeat:    " + std::to_string(c.HRepeat)), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("V repeat:    " + std::to_string(c.VRepeat)), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("fits exactly"), std::string::npos) << r.Out;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"OUT.RLE", "back.png", "scene.pgm"}));
  }
}

TEST(RlekitInfo, CountsTokensAndTellsTheChecksum) {
  const CliResult r = Rlekit({"info", Fixture("W08PYRAM.RLE")});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string bytes = ReadText(Fixture("W08PYRAM.RLE"));
  // The expected token counts come from the decoder library, while the title, repeats and line
  // counts below are fixed text.
  const rle::DecodedRle d = rle::DecodeRle(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_NE(r.Out.find("Title:       Pyramid H16 V8\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("H repeat:    16 (32 samples a line)\n"), std::string::npos) << r.Out;
  // 64 lines, each repeated 8 times, make the 512 hand-overs of a full page.
  EXPECT_NE(r.Out.find("Lines:       64\nHand-overs:  512\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("Tokens:      " + std::to_string(d.Tokens()) + " (" + std::to_string(d.LiteralTokens) +
                       " literal, " + std::to_string(d.ReferenceTokens) + " reference)"),
            std::string::npos)
      << r.Out;
  // The picture must use both kinds of token, or one of the counts compared above would be a mere
  // zero.
  EXPECT_GT(d.LiteralTokens, 0);
  EXPECT_GT(d.ReferenceTokens, 0);
  EXPECT_NE(r.Out.find("Checksum:    valid"), std::string::npos);
  EXPECT_NE(r.Out.find("the page fits exactly (512 hand-overs)"), std::string::npos);
}

TEST(RlekitCheck, OneLinePerFileAndTheStatusOfTheWorst) {
  TempFolder dir;
  CopyFixture("W05LETTR.RLE", dir / "GOOD.RLE");
  std::string bad = ReadText(Fixture("W05LETTR.RLE"));
  // Choosing between two letters guarantees a change, whatever the title starts with.
  bad[0] = bad[0] == 'L' ? 'M' : 'L';  // a title byte changes the checksum
  std::ofstream(dir / "BAD.RLE", std::ios::binary) << bad;
  CliResult r = Rlekit({"check", dir / "GOOD.RLE", dir / "BAD.RLE"});
  // One invalid file sets the status to 1 even though the other is valid.
  EXPECT_EQ(r.Status, 1);
  // The / operator binds tighter than +, so the path is put together first and the text is then
  // appended to it.
  EXPECT_EQ(r.Out, dir / "GOOD.RLE" + ": valid\n" + dir / "BAD.RLE" + ": invalid: checksum error\n");
  r = Rlekit({"check", dir / "GOOD.RLE"});
  EXPECT_EQ(r.Status, 0);
  r = Rlekit({"check", dir / "GOOD.RLE", dir / "NONE.RLE"});
  // A file that cannot be read gives 2, and the valid file beside it does not lower that.
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Err.find("NONE.RLE"), std::string::npos);
}

TEST(RlekitCheck, EverySampleIsValidWithAFullPage) {
  std::vector<std::string> samples;
  // Looks at this folder alone, not its subfolders, and takes just the extension in capitals: a
  // sample ending in .rle would be passed over.
  for (const auto& e : fs::directory_iterator(PX_SAMPLES))
    if (e.path().extension() == ".RLE") samples.push_back(e.path().string());
  // Guards against an empty or wrong folder, where the loop below would have nothing to check and
  // would pass.
  ASSERT_GE(samples.size(), 6u);
  std::vector<std::string> args = {"check"};
  args.insert(args.end(), samples.begin(), samples.end());
  const CliResult r = Rlekit(args);
  EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
  std::set<std::pair<int, int>> repeats;
  for (const std::string& s : samples) {
    SCOPED_TRACE(s);
    const std::string name = fs::path(s).filename().string();
    // 12 is the length of a full DOS name: 8 characters, the dot and 3 more.
    EXPECT_LE(name.size(), 12u);
    // The lambda is called on the spot and returns the name in capitals, so a small letter
    // anywhere fails.
    EXPECT_EQ(name, [&] {
      std::string u = name;
      std::transform(u.begin(), u.end(), u.begin(), ::toupper);
      return u;
    }());
    const std::string bytes = ReadText(s);
    const rle::DecodedRle d = rle::DecodeRle(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(d.HandOvers, 512);
    // Reading Notes[0] is fine here because the message is evaluated only when the check fails,
    // and then there is at least one note.
    EXPECT_TRUE(d.Notes.empty()) << d.Notes[0];
    repeats.insert({d.HRepeat, d.VRepeat});
  }
  // The set keeps different pairs of repeats, so samples that share both values count once.
  EXPECT_GE(repeats.size(), 5u);
}

TEST(RlekitErrors, OneLineStatusTwoAndNoFileLeft) {
  TempFolder dir;
  CopyFixture("W08PYRAM.RLE", dir / "PIC.RLE");
  std::ofstream(dir / "note.txt") << "not an image\n";
  WriteScene(dir / "scene.pgm", 64, 64);
  fs::create_directory(dir / "sub");
  // Taken after the setup is complete. The cases share this folder, and each must leave the
  // listing exactly like this.
  const std::vector<std::string> before = dir.Names();
  struct Case {
    std::vector<std::string> Args;
    int Status;
  };
  // The folder "nowhere" does not exist, so no output can be created under this name.
  const std::string missing = dir / "nowhere/out";
  // Status 1 is expected just where decode and ps can read note.txt but find no valid picture in
  // it. The same file given to encode counts as 2, like wrong arguments and files that cannot be
  // read or written.
  const Case cases[] = {
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"encode", dir / "scene.pgm", "-o", dir / "X.RLE", "--bogus"}, 2},
      {{"encode", dir / "scene.pgm"}, 2},
      {{"encode", dir / "absent.png", "-o", dir / "X.RLE"}, 2},
      {{"encode", dir / "note.txt", "-o", dir / "X.RLE"}, 2},
      {{"encode", dir / "scene.pgm", "-o", missing + ".RLE"}, 2},
      {{"encode", dir / "scene.pgm", "-o", dir / "sub"}, 2},
      {{"encode", dir / "scene.pgm", "-o", dir / "X.RLE", "--hrepeat", "3"}, 2},
      {{"encode", dir / "scene.pgm", "-o", dir / "X.RLE", "--title", "tab\there"}, 2},
      {{"encode", dir / "scene.pgm", "-o", dir / "X.RLE", "--title", ""}, 2},
      {{"encode", dir / "scene.pgm", "-o", dir / "X.RLE", "--title", std::string(256, 'x')}, 2},
      {{"check"}, 2},
      {{"info", dir / "absent.RLE"}, 2},
      {{"info", dir / "PIC.RLE", dir / "PIC.RLE"}, 2},
      {{"decode", dir / "PIC.RLE"}, 2},
      {{"decode", dir / "PIC.RLE", "-o", missing + ".png"}, 2},
      {{"decode", dir / "note.txt", "-o", dir / "X.png"}, 1},
      {{"ps", dir / "absent.RLE", "-o", dir / "X.ps"}, 2},
      {{"ps", dir / "PIC.RLE", "-o", dir / "X.ps", "--density", "7"}, 2},
      {{"ps", dir / "PIC.RLE", "-o", dir / "X.ps", "--density", "260"}, 2},
      {{"ps", dir / "PIC.RLE", "-o", dir / "X.ps", "--density", "0"}, 2},
      {{"ps", dir / "PIC.RLE", "-o", dir / "X.ps", "--density"}, 2},
      {{"ps", dir / "PIC.RLE", "-o", missing + ".ps"}, 2},
      {{"ps", dir / "PIC.RLE", "-o", dir / "sub"}, 2},
      {{"ps", dir / "note.txt", "-o", dir / "X.ps"}, 1},
      {{"png", dir / "PIC.RLE", "-o", dir / "X.png"}, 2},
      {{"png", dir / "PIC.RLE", "--view", "sepia", "-o", dir / "X.png"}, 2},
      {{"png", dir / "PIC.RLE", "--view", "redblue", "-o", missing + ".png"}, 2},
      {{"png", dir / "sub", "--view", "redblue", "-o", dir / "X.png"}, 2},
      // An output that is the input itself would destroy the picture.
      {{"ps", dir / "PIC.RLE", "-o", dir / "PIC.RLE"}, 2},
      {{"decode", dir / "PIC.RLE", "-o", dir / "PIC.RLE"}, 2},
      {{"encode", dir / "scene.pgm", "-o", dir / "scene.pgm"}, 2},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.Args) line += a + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args = c.Args;
    const CliResult r = Rlekit(args);
    EXPECT_EQ(r.Status, c.Status);
    // A call without arguments is held to its status alone, not to the one-line message.
    if (!c.Args.empty()) {
      EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
      // rfind with position 0 can match just at the start, so this tests the prefix.
      EXPECT_EQ(r.Err.rfind("rlekit: ", 0), 0u) << r.Err;
    }
    EXPECT_EQ(dir.Names(), before);
    // sub is the refused target of two cases, so a file put inside it is looked for separately.
    EXPECT_TRUE(fs::is_empty(dir.Path() / "sub"));
    // The listing compares names alone. Writing over the input would keep its name, so the bytes
    // are compared with the fixture as well.
    EXPECT_EQ(ReadText(dir / "PIC.RLE"), ReadText(Fixture("W08PYRAM.RLE")));
  }
}

TEST(RlekitHelp, EveryCommandHasHelpAndTheVersionShows) {
  for (const char* command : {"encode", "check", "info", "decode", "ps", "png"}) {
    const CliResult r = Rlekit({command, "--help"});
    EXPECT_EQ(r.Status, 0);
    // The usage line must name the command itself, so printing the general help for each command
    // would fail.
    EXPECT_EQ(r.Out.rfind(std::string("Usage: rlekit ") + command, 0), 0u) << r.Out;
  }
  CliResult r = Rlekit({"--help"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Out.find("encode"), std::string::npos);
  r = Rlekit({"--version"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out.rfind("rlekit", 0), 0u);
}

}  // namespace
}  // namespace px::rlekit::test
