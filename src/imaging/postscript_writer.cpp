#include "imaging/postscript_writer.h"

#include <cmath>
#include <string>

#include "shell/number_text.h"
#include "imaging/random_dots.h"
#include "platform/vga_palette.h"

namespace px {
namespace {

constexpr int DotsPerRow = 1280;
constexpr int DigitsPerRow = DotsPerRow / 4;
constexpr int LastDot = 1280;
constexpr int AlignmentRows = 9;
constexpr int MarkCentres[2] = {511, 767};

constexpr int ProgressColumn = 56;
constexpr int ProgressRow = 12;
constexpr uint8_t ProgressFore = vga::Green;
constexpr uint8_t ProgressBack = vga::Black;

constexpr std::string_view CommentLine = "%Created by the Parallaxor team, 22 December 2026";

constexpr std::string_view PrologBeforeTitle[] = {
    "%!PS-Adobe-1.0",
    "%PostScript Stereogram created by Parallaxor (PC)",
    CommentLine,
    "%",
    "/inch { 72 mul } def",
    "/Helvetica-Bold findfont 10 scalefont setfont",
    "gsave",
    "30 20 translate",
    "90 rotate",
    ".5 inch 0 moveto",
};

constexpr std::string_view PrologAfterTitle[] = {
    "8.875 inch 0 moveto",
    "(Created by Parallaxor) show",
    "-90 rotate",
    "-30 -20 translate",
    "grestore",
    "/bitdump % stk: width, height, iscale",
    "% dump a bit image with lower left corner at current origin,",
    "% scaling by iscale (iscale=1 means 1/300 inch per pixel)",
    "{",
    "% read arguments",
    "/iscale exch def",
    "/height exch def",
    "/width exch def",
    "% scale appropriately",
    "10.0 inch 7.5 inch scale",
    "% allocate space for one scanline of input",
    "/picturestr % picturestr holds one scan line",
    "width 7 add 8 idiv % width of image in bytes = ceiling(width/8)",
    "string",
    "def",
    "% read and dump the image",
    "width height 1 [width 0 0 height neg 0 height]",
    "{ currentfile picturestr readhexstring pop }",
    "image",
    "} def",
    "8.0 inch 0.75 inch translate",
    "90 rotate",
    "1280 1033 2 bitdump",
};

constexpr char UpperDigits[] = "0123456789ABCDEF";
constexpr char LowerDigits[] = "0123456789abcdef";

void WriteLine(DosTextWriter& out, std::string_view s) {
  out.Write(s);
  out.EndLine();
}

// Row r of the marks: white but for two black runs, 2 x (8 - r) + 1 dots
// wide, centred on dots 511 and 767.
void WriteAlignmentRow(DosTextWriter& out, int r) {
  const int half = 8 - r;
  for (int digit = 0; digit < DigitsPerRow; ++digit) {
    int acc = 0;
    for (int bit = 3; bit >= 0; --bit) {
      const int dot = digit * 4 + (3 - bit);
      bool black = false;
      for (int c : MarkCentres) black = black || (dot >= c - half && dot <= c + half);
      if (!black) acc |= 1 << bit;
    }
    out.WriteChar(LowerDigits[acc]);
  }
  out.EndLine();
}

void ShowProgress(Program& p) {
  const double percent = static_cast<double>(p.Print.PrintRows) / PrintDataRows * 100.0;
  // The figure RealToText rounds to; the same text is not made again.
  const long figure = std::lround(percent);
  if (figure != p.Print.PercentShown) {
    p.App.MessageText = JoinText({RealToText(percent, 0), "% "});
    p.Win.PutText(ProgressColumn, ProgressRow, ProgressFore, ProgressBack, p.App.MessageText);
    p.Print.PercentShown = static_cast<int>(figure);
  }
  p.Print.CreatingShown = false;
}

}  // namespace

std::string PostScriptHostName(std::string_view pictureHostName, std::string_view baseName) {
  if (baseName.empty()) return "ps";
  const std::size_t dot = pictureHostName.rfind('.');
  if (dot == std::string_view::npos) return std::string(pictureHostName) + ".ps";
  return std::string(pictureHostName.substr(0, dot + 1)) + "ps";
}

std::string EscapePostScriptText(std::string_view title) {
  std::string s;
  s.reserve(title.size() * 2);
  for (char c : title) {
    if (c == '\\' || c == '(' || c == ')') s.push_back('\\');
    s.push_back(c);
  }
  return s;
}

void WritePostScriptHeader(Program& p, std::string_view dir, std::string_view baseName,
                           std::string_view title) {
  PrintState& ps = p.Print;
  ps.RowsWritten = 0;
  ps.PercentShown = -1;
  if (ps.CreateOutput) {
    ps.Out = ps.CreateOutput(PrintBufferBytes);
  } else {
    // The page is named after the picture's host file, not its DOS name: an
    // alias such as MYPICT~1 with another extension may stand for an
    // unrelated file, which must not be replaced.
    const std::string picture = p.M.Disk.HostName(p.Reader.BoundPath);
    if (picture.empty()) return;
    // The picture itself is never replaced by its page, whatever name leads
    // to it.
    ps.Out = p.M.Disk.CreateHostText(Text(dir), PostScriptHostName(picture, baseName), PrintBufferBytes,
                                     p.Reader.BoundPath);
  }
  if (!ps.Out) return;
  DosTextWriter& out = *ps.Out;
  for (std::string_view line : PrologBeforeTitle) WriteLine(out, line);
  // The title line is written whole, however long the escaped title is.
  out.Write("(");
  out.Write(EscapePostScriptText(title));
  WriteLine(out, ") show");
  for (std::string_view line : PrologAfterTitle) WriteLine(out, line);
  for (int r = 0; r < AlignmentRows; ++r) WriteAlignmentRow(out, r);
}

void EmitPrintRow(Program& p) {
  SynthState& s = p.Synth;
  const auto& line = p.Reader.DepthLine;
  PrintState& ps = p.Print;
  // The page holds 1024 data rows; rows past them are still built, so the
  // random draws stay those of every hand-over, but not written.
  const bool write = ps.Out && ps.RowsWritten < PrintDataRows;
  FillRandomStrip(p, 0);
  // The dots of the row: CopyDot for dot StripWidth + k, governed by sample
  // k div 2, up to position 1280. Every position is written once and only
  // from a position to its left, so copying the whole row first and then
  // packing it gives the digits that copying dot by dot while packing gives.
  CopyDotPairs(s, std::clamp(LastDot + 1 - s.DotPos, 0, DotsPerRow), line.data());
  const uint8_t* dots = s.DotRow.data();
  char digits[DigitsPerRow];
  for (int digit = 0; digit < DigitsPerRow; ++digit) {
    const uint8_t* d = dots + digit * 4;
    const int acc = (d[0] << 3) + (d[1] << 2) + (d[2] << 1) + d[3];
    digits[digit] = UpperDigits[acc & 15];
  }
  if (write) {
    ps.Out->Write(std::string_view(digits, DigitsPerRow));
    ps.Out->EndLine();
    ++ps.RowsWritten;
  }
  ++ps.PrintRows;
  ShowProgress(p);
}

bool WritePostScriptTrailer(Program& p) {
  PrintState& ps = p.Print;
  if (!ps.Out) return false;
  DosTextWriter& out = *ps.Out;
  // A picture with fewer than 512 hand-overs gets white rows (dots of value
  // 1) up to the declared height, so the page stays a valid image.
  const std::string white(DigitsPerRow, 'F');
  while (ps.RowsWritten < PrintDataRows && !out.Failed()) {
    WriteLine(out, white);
    ++ps.RowsWritten;
    if (ps.PrintRows < ps.RowsWritten) {
      ps.PrintRows = ps.RowsWritten;
      ShowProgress(p);
    }
  }
  WriteLine(out, "showpage");
  const bool ok = out.Commit();
  ps.Out.reset();
  return ok;
}

void AbandonPostScript(Program& p) {
  if (!p.Print.Out) return;
  p.Print.Out->Abandon();
  p.Print.Out.reset();
}

}  // namespace px
