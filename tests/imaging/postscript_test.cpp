// The PostScript page: byte for byte against the reference files, its
// structure, the dot rule, progress, titles, Ghostscript, and failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "imaging/postscript_writer.h"
#include "imaging/random_dots.h"
#include "imaging_rig.h"

namespace px::test {
namespace {

// Prints stereogram files through the imaging code and checks the resulting PostScript page line
// by line and dot by dot. Most tests put a .RLE file into a fresh ImagingRig, call Print, read the
// .ps file back and split it with CrLfLines. The progress test instead calls the header, row and
// trailer functions itself, in that order, and the failure test calls ReadStereogramFile. Line
// indexes rest on one layout: 39 prolog lines, 1033 image lines and a final showpage, 1073 in all.
constexpr int PrologLines = 39;
// Nine rows with two marks come first, then 1024 data rows, so data row n is lines[PrologLines + 9
// + n]. A row is 320 hexadecimal digits for 1280 dots.
constexpr int ImageLines = 1033;

// Lines without their CR LF; fails the test on a bare LF or a missing end.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      // ADD_FAILURE and EXPECT are used because the ASSERT macros need a function that returns
      // void; the lines found so far are still returned.
      ADD_FAILURE() << "the file does not end with CR LF";
      break;
    }
    const std::string line = text.substr(start, end - start);
    EXPECT_EQ(line.find('\n'), std::string::npos) << "bare LF in line " << lines.size() + 1;
    lines.push_back(line);
    // Steps over both CR and LF. After the last line start equals the size, so no empty line is
    // added at the end.
    start = end + 2;
  }
  return lines;
}

bool HasProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs Ghostscript on a file; true when it ends without an error.
bool GhostscriptAccepts(const std::string& path, const std::string& extra = "-sDEVICE=nullpage") {
  // The path stands in single quotes for the shell, so it must not contain one. extra goes in
  // unquoted and may carry several options; the caller quotes any path in it.
  const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE " + extra + " '" + path + "' >/dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  // system returns -1 if no child could be started, otherwise a wait status that has to be
  // unpacked before the exit code can be compared with 0.
  return rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

// The dots of a hexadecimal row, leftmost first.
std::vector<int> Dots(const std::string& row) {
  std::vector<int> dots;
  for (char c : row) {
    const int v = std::stoi(std::string(1, c), nullptr, 16);
    // The highest bit is the leftmost dot: 'e' is 14 and gives 1, 1, 1, 0.
    for (int bit = 3; bit >= 0; --bit) dots.push_back((v >> bit) & 1);
  }
  return dots;
}

// The parameter is a fixture's base name; both its .RLE and its .ps file must be among the
// fixtures.
class GoldenPostScript : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenPostScript, EveryLineButTheCommentMatchesTheReference) {
  const std::string name = GetParam();
  ImagingRig rig;
  rig.PutFixture(name + ".RLE");
  ASSERT_TRUE(rig.Print(name + ".RLE"));
  EXPECT_FALSE(rig.P.Reader.Failed());
  const std::string out = rig.Get(name + ".ps");
  const std::vector<std::string> got = CrLfLines(out);
  const std::vector<std::string> want = CrLfLines(ReadHostFile(FixturePath(name + ".ps")));
  // Must hold before the loop, which indexes both lists by the length of want.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    // Index 2 is the third line, the comment; only its leading % is checked, after the loop.
    if (i != 2) {
      ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
    }
  }
  EXPECT_EQ(got[2].substr(0, 1), "%");
  // 333,579 bytes plus the title as written and the comment line.
  const std::string& titleLine = got[10];
  // Counts the bytes between the parentheses, escapes included: "(ab) show" has 9, less 7 leaves
  // 2.
  const std::size_t title = titleLine.size() - std::string("() show").size();
  // Image rows make up 1033 x 322 = 332,626 of the fixed bytes: 320 digits plus CR LF each.
  EXPECT_EQ(out.size(), 333579u + title + got[2].size());
}

INSTANTIATE_TEST_SUITE_P(References, GoldenPostScript, ::testing::Values("W01SPHER", "W05LETTR", "W08PYRAM"));

TEST(PostScript, PageLayoutAndTheDotRule) {
  ImagingRig rig;
  rig.PutFixture("W01SPHER.RLE");
  ASSERT_TRUE(rig.Print("W01SPHER.RLE"));
  const std::vector<std::string> lines = CrLfLines(rig.Get("W01SPHER.ps"));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(PrologLines + ImageLines + 1));
  EXPECT_EQ(lines[0], "%!PS-Adobe-1.0");
  EXPECT_EQ(lines[PrologLines - 1], "1280 1033 2 bitdump");
  EXPECT_EQ(lines.back(), "showpage");
  // Digits 125 to 129 make dots 503 to 519 black, and digits 189 to 193 dots 759 to 775. Their
  // middles, 511 and 767, lie 256 dots apart, which is the dot distance at depth 0.
  EXPECT_EQ(lines[PrologLines],
            std::string(125, 'f') + "e0000" + std::string(59, 'f') + "e0000" + std::string(126, 'f'));
  // By the ninth row each mark has shrunk to its middle dot: digit 127 ends in dot 127 x 4 + 3 =
  // 511, digit 191 in dot 767.
  EXPECT_EQ(lines[PrologLines + 8],
            std::string(127, 'f') + "e" + std::string(63, 'f') + "e" + std::string(128, 'f'));
  for (int i = 0; i < ImageLines; ++i) {
    const std::string& row = lines[PrologLines + i];
    ASSERT_EQ(row.size(), 320u) << "image line " << i;
    // The nine mark rows use lower-case digits, the data rows upper-case ones.
    const char* digits = i < 9 ? "0123456789abcdef" : "0123456789ABCDEF";
    ASSERT_EQ(row.find_first_not_of(digits), std::string::npos) << "image line " << i;
  }
  // Dot 256 + k repeats dot k + sample (k div 2); both rows of a hand-over
  // follow the same line but from fresh strips.
  ASSERT_EQ(rig.HandOvers.size(), 512u);
  // Each hand-over is printed twice: rows 0 and 1 use HandOvers[0], rows 1022 and 1023 use
  // HandOvers[511].
  for (int row = 0; row < 1024; ++row) {
    const std::vector<int> dots = Dots(lines[PrologLines + 9 + row]);
    const DepthRow& depth = rig.HandOvers[row / 2];
    // One sample covers two dots. With sample 20 at k = 100, dot 356 must equal dot 120, a
    // separation of 256 - 20 = 236. The last k, 1023, reaches dot 1279, the end of the row.
    for (int k = 0; k < 1024; ++k) ASSERT_EQ(dots[256 + k], dots[k + depth[k / 2]]) << "row " << row << " k " << k;
  }
  EXPECT_NE(lines[PrologLines + 9], lines[PrologLines + 10]);
}

TEST(PostScript, ProgressAfterTheFirstTheMiddleAndTheLastDataRow) {
  ImagingRig rig;
  // No file is decoded here, so the test sets the strip width and the bound path itself before
  // calling the header.
  rig.P.Synth.StripWidth = 256;
  rig.Put("PROG.RLE", "");  // the page is named after its picture
  rig.P.Reader.BoundPath = "C:\\PROG.RLE";
  WritePostScriptHeader(rig.P, "C:\\", "PROG.", "Progress");
  ASSERT_NE(rig.P.Print.Out, nullptr);
  // Taken after the header, so the count below covers the printed row alone.
  const uint32_t seed = rig.P.Synth.RandomSeed;
  std::map<int, std::string> seen;
  for (int row = 1; row <= 1024; ++row) {
    EmitPrintRow(rig.P);
    if (row == 1 || row == 512 || row == 1024) seen[row] = rig.P.App.MessageText;
    if (row == 1) {
      // 515 draws per printed row: the strip 0..256 and the clock draw.
      uint32_t s = seed;
      // Replays the generator; the step relies on uint32_t wrapping modulo 2^32.
      for (int n = 0; n < 515; ++n) s = s * 134775813u + 1u;
      EXPECT_EQ(rig.P.Synth.RandomSeed, s);
    }
  }
  EXPECT_EQ(seen[1], "0% ");
  EXPECT_EQ(seen[512], "50% ");
  EXPECT_EQ(seen[1024], "100% ");
  // "100% " starts in column 56, which puts its per cent sign in column 59.
  EXPECT_EQ(rig.M.Screen.Get(56, 12).Ch, '1');
  EXPECT_EQ(rig.M.Screen.Get(59, 12).Ch, '%');
  EXPECT_EQ(rig.M.Screen.Get(56, 12).Attr, 0x02);
  EXPECT_TRUE(WritePostScriptTrailer(rig.P));
  EXPECT_EQ(CrLfLines(rig.Get("PROG.ps")).size(), static_cast<std::size_t>(PrologLines + ImageLines + 1));
}

// Name ends up in the test's name, so it must be unique and made of letters, digits or
// underscores.
struct TitleCase {
  const char* Name;
  std::string Title;     // as in the file
  std::string TitleLine;  // line 11 of the page
};

class Titles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(Titles, TitleLineIsOneCompletePostScriptString) {
  const TitleCase& c = GetParam();
  ImagingRig rig;
  // One literal of (3 + 1) x 128 = 512 samples is a single depth line, yet the page must still
  // have all its rows.
  rig.Put("TITLE.RLE", WithChecksum(RleFile(c.Title, 128, 1, Body().L(4, 3))));
  ASSERT_TRUE(rig.Print("TITLE.RLE"));
  const std::vector<std::string> lines = CrLfLines(rig.Get("TITLE.ps"));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(PrologLines + ImageLines + 1));
  EXPECT_EQ(lines[10], c.TitleLine);
  // The next prolog command follows at once, so the title has not spilled onto a second line.
  EXPECT_EQ(lines[11], "8.875 inch 0 moveto");
}

// Parentheses and backslashes each gain a backslash: the 7 bytes a(b)c\d become 10. The literal
// "\x14" "abc" is split because a, b and c are hexadecimal digits and would be read as part of the
// escape.
INSTANTIATE_TEST_SUITE_P(
    Files, Titles,
    ::testing::Values(TitleCase{"Escapes", "a(b)c\\d", "(a\\(b\\)c\\\\d) show"},
                      TitleCase{"Spaces", " two  words ", "( two  words ) show"},
                      TitleCase{"FirstByteBelow32", "\x14" "abc", "(\x14" "abc) show"},
                      TitleCase{"LongerThan255", std::string(300, ')'), "(" + [] {
                                  std::string s;
                                  // The title is cut to 255 bytes first and escaped afterwards,
                                  // giving 510. Cutting the escaped text at 255 would leave 127
                                  // pairs and a lone backslash, which would escape the string's
                                  // closing parenthesis.
                                  for (int i = 0; i < 255; ++i) s += "\\)";
                                  return s;
                                }() + ") show"}),
    [](const auto& tp) { return std::string(tp.param.Name); });

// Pictures of another number of hand-overs still give a page of the
// declared height: missing rows are white, rows past 1024 are left out.
TEST(PostScript, OtherNumbersOfHandOversGiveValidPages) {
  // 512 hand-overs fill the 1024 data rows; 256 is too few and 600 too many.
  for (int handOvers : {256, 600}) {
    SCOPED_TRACE(handOvers);
    ImagingRig rig;
    Body b;
    // Four tokens of 128 samples make one line. R(2) repeats the token two back, so the line runs
    // a, b, a, b with a = line % 64 and b = 63 - a.
    for (int line = 0; line < handOvers; ++line) b.L(line % 64, 127).L(63 - line % 64, 127).R(2).R(2);
    rig.Put("COUNT.RLE", WithChecksum(RleFile("Count", 1, 1, b)));
    ASSERT_TRUE(rig.Print("COUNT.RLE"));
    EXPECT_EQ(rig.HandOvers.size(), static_cast<std::size_t>(handOvers));
    const std::vector<std::string> lines = CrLfLines(rig.Get("COUNT.ps"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(PrologLines + ImageLines + 1));
    EXPECT_EQ(lines.back(), "showpage");
    for (int i = 0; i < ImageLines; ++i) ASSERT_EQ(lines[PrologLines + i].size(), 320u);
    const std::string white(320, 'F');
    EXPECT_EQ(lines[PrologLines + 9 + 2 * handOvers - 1] == white, false);
    if (handOvers < 512) {
      // 256 hand-overs fill data rows 0 to 511, so row 512 is the first white one.
      EXPECT_EQ(lines[PrologLines + 9 + 2 * handOvers], white);
    }
    // The draws of every hand-over are still made: 515 per printed row.
    uint32_t s = 0;
    // 600 hand-overs take 600 x 2 x 515 = 618,000 steps, although only 1024 of their 1200 rows fit
    // the page.
    for (int n = 0; n < handOvers * 2 * 515; ++n) s = s * 134775813u + 1u;
    EXPECT_EQ(rig.P.Synth.RandomSeed, s);
    if (HasProgram("gs")) {
      EXPECT_TRUE(GhostscriptAccepts(rig.HostPath("COUNT.ps")));
    }
  }
}

TEST(PostScript, GhostscriptRendersThePageToA1BitImage) {
  if (!HasProgram("gs")) GTEST_SKIP() << "no Ghostscript";
  ImagingRig rig;
  rig.PutFixture("W05LETTR.RLE");
  ASSERT_TRUE(rig.Print("W05LETTR.RLE"));
  EXPECT_TRUE(GhostscriptAccepts(rig.HostPath("W05LETTR.ps")));
  const std::string pbm = rig.HostPath("page.pbm");
  // Letter paper, 8.5 x 11 inches, at 100 dots per inch gives the 850 x 1100 expected below.
  ASSERT_TRUE(GhostscriptAccepts(rig.HostPath("W05LETTR.ps"),
                                 "-sDEVICE=pbmraw -r100 -sPAPERSIZE=letter -dFIXEDMEDIA -sOutputFile='" + pbm + "'"));
  const std::string image = ReadHostFile(pbm);
  std::istringstream header(image);
  std::string magic, line;
  int w = 0, h = 0;
  std::getline(header, magic);
  // Leaves in line the first header line that is not a # comment; it holds the width and height.
  while (std::getline(header, line) && line.rfind("#", 0) == 0) {
  }
  std::istringstream(line) >> w >> h;
  EXPECT_EQ(magic, "P4");
  EXPECT_EQ(w, 850);
  EXPECT_EQ(h, 1100);
  // A 1-bit page: the header, then one bit per dot.
  EXPECT_GE(image.size(), static_cast<std::size_t>((w + 7) / 8 * h));
  // The raster is the last 107 x 1100 = 117,700 bytes, so counting back from the end needs no
  // header length. A 1 bit is black in this format, so one non-zero byte proves ink.
  EXPECT_NE(image.find_first_not_of('\0', image.size() - (w + 7) / 8 * h), std::string::npos) << "the page is not blank";
}

// A file that cannot be written, or a format error on the way, leaves no
// file behind and says so on the text screen; the program goes on.
TEST(PostScript, FailuresLeaveNoFileAndShowAPrompt) {
  // Left and PageKind default to the source picture alone remaining; cases that put something
  // under the page's name first override both.
  struct Case {
    const char* Name;
    std::function<void(ImagingRig&)> Arrange;
    ReadFailure Failure;
    std::string Message;
    std::set<std::string> Left = {"W08PYRAM.RLE"};
    std::filesystem::file_type PageKind = std::filesystem::file_type::not_found;  // of W08PYRAM.ps, after
  };
  const Case cases[] = {
      {"DiskFull", [](ImagingRig& r) { r.Fs->DiskSpace = 100000; }, ReadFailure::Write,
       " Cannot write PostScript file "},
      {"WriteFails", [](ImagingRig& r) { r.Fs->FailWriteNumber = 3; }, ReadFailure::Write,
       " Cannot write PostScript file "},
      {"CloseFails", [](ImagingRig& r) { r.Fs->FailClose = true; }, ReadFailure::Write,
       " Cannot write PostScript file "},
      {"ReadOnlyTarget",
       [](ImagingRig& r) {
         // This text is compared again after the run: a target that cannot be created must keep
         // its contents.
         r.Put("W08PYRAM.ps", "old");
         r.Fs->ReadOnly.insert(r.HostPath("W08PYRAM.ps"));
       },
       ReadFailure::Create, " Cannot create PostScript file ", {"W08PYRAM.RLE", "W08PYRAM.ps"},
       std::filesystem::file_type::regular},
      // A name that is not a file is not replaced by one.
      {"FifoTarget", [](ImagingRig& r) { ASSERT_EQ(mkfifo(r.HostPath("W08PYRAM.ps").c_str(), 0644), 0); },
       ReadFailure::Create, " Cannot create PostScript file ", {"W08PYRAM.RLE", "W08PYRAM.ps"},
       std::filesystem::file_type::fifo},
      {"DirectoryTarget", [](ImagingRig& r) { std::filesystem::create_directory(r.HostPath("W08PYRAM.ps")); },
       ReadFailure::Create, " Cannot create PostScript file ", {"W08PYRAM.RLE", "W08PYRAM.ps"},
       std::filesystem::file_type::directory},
      {"FormatError",
       [](ImagingRig& r) {
         std::string bytes = ReadHostFile(FixturePath("W08PYRAM.RLE"));
         // The body starts after the second CR LF, past the title and the repeat bytes. For a
         // title "T" the line ends are at 1 and 5, so the body is at 7.
         const std::size_t body = bytes.find("\r\n", bytes.find("\r\n") + 2) + 2;
         bytes.insert(body + 20, "\xE1");  // a token byte above 224
         r.Put("W08PYRAM.RLE", bytes);
       },
       ReadFailure::Format, " File format error - no PostScript file written "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ImagingRig rig;
    rig.PutFixture("W08PYRAM.RLE");
    // Has to follow PutFixture, because the FormatError case overwrites the copied picture.
    c.Arrange(rig);
    rig.Fe.Key(' ');  // answers the prompt
    rig.P.App.CommandCode = Command::WritePostScript;
    rig.P.App.RleFileName = "W08PYRAM.RLE";
    rig.P.App.GraphMode = NoGraphics;
    rig.P.Reader.BoundPath = "C:\\W08PYRAM.RLE";
    ReadStereogramFile(rig.P);
    EXPECT_EQ(rig.P.Reader.Failure, c.Failure);
    EXPECT_EQ(rig.P.App.MessageText, c.Message);
    EXPECT_TRUE(rig.Fe.Empty()) << "the prompt waited for its key";
    // Compares the whole listing, so a partial file left under another name would fail as well.
    EXPECT_EQ(rig.Listing(), c.Left);
    // symlink_status looks at the entry without following a link. Only a regular file is read
    // afterwards, since opening the FIFO for reading would wait for a writer.
    const auto kind = std::filesystem::symlink_status(rig.HostPath("W08PYRAM.ps")).type();
    EXPECT_EQ(kind, c.PageKind);
    if (kind == std::filesystem::file_type::regular) {
      EXPECT_EQ(rig.Get("W08PYRAM.ps"), "old");
    }
  }
}

}  // namespace
}  // namespace px::test
