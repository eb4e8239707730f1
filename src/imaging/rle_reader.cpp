#include "imaging/rle_reader.h"

#include <algorithm>

#include "shell/prompts.h"
#include "shell/viewer_frame.h"
#include "imaging/postscript_writer.h"
#include "imaging/read_breaks.h"
#include "imaging/screen_renderers.h"
#include "platform/vga_palette.h"
#include "tui/key_codes.h"

namespace px {
namespace {

constexpr int LineLength = 512;
constexpr int RingUsed = 256;
constexpr uint8_t LastReference = 191;  // highest token value: k = 128

constexpr int MessageRow = 12;
constexpr uint8_t CreatingFore = vga::Green;
constexpr uint8_t CreatingBack = vga::Black;

constexpr std::string_view EscapeText = "Escape to skip";
constexpr std::string_view CreatingText = "  Creating File please wait ... ";
bool Printing(const Program& p) { return p.App.CommandCode == Command::WritePostScript; }

// The message of a failure: on the text screen for command 3, in the footer
// of a view.
std::string_view FailureText(ReadFailure failure, bool printing) {
  switch (failure) {
    case ReadFailure::Format:
      return printing ? " File format error - no PostScript file written " : "File format error - ";
    case ReadFailure::Read:
      return printing ? " File read error - no PostScript file written " : "File read error - ";
    case ReadFailure::Create: return " Cannot create PostScript file ";
    case ReadFailure::Write: return " Cannot write PostScript file ";
    case ReadFailure::Checksum:  // found by the validation, before the reader
    case ReadFailure::None: break;
  }
  return {};
}

// Stops the decoding with a message; for a view the caller shows it. The
// first failure is the one reported.
void Fail(Program& p, ReadFailure failure) {
  // After Esc the file only seems to end: that is no failure.
  if (p.Reader.Failed() || p.Reader.ReadStopped) return;
  p.Reader.Failure = failure;
  p.App.MessageText = Text(FailureText(failure, Printing(p)));
}

// A format problem: a read error if the file failed, otherwise the format.
void FailFormat(Program& p) {
  const bool readError = p.Reader.File && p.Reader.File->Failed();
  Fail(p, readError ? ReadFailure::Read : ReadFailure::Format);
}

// Every so many bytes the keyboard is looked at; after Esc the file reads as
// ended, so every loop over it stops.
bool ReadByte(Program& p, uint8_t& b) {
  ReaderState& r = p.Reader;
  if (r.ReadStopped) return false;
  if (++r.BytesSinceBreak == BytesBetweenBreaks) {
    r.BytesSinceBreak = 0;
    if (EscDuringRead(p)) {
      r.ReadStopped = true;
      r.StopRequested = true;
      return false;
    }
  }
  return r.File->ReadByte(b);
}

bool AtEnd(Program& p) { return p.Reader.ReadStopped || p.Reader.File->AtEnd(); }

// Skips bytes 0..13; false when the file ends first.
bool SkipLeadIn(Program& p, uint8_t& b) {
  do {
    if (!ReadByte(p, b)) return false;
  } while (b <= 13);
  return true;
}

// The title line: a first byte of 14 or more, then bytes of 32 or more, up
// to 255 kept; the first byte below 32 ends it. False when the file ends
// before the title does.
bool ReadTitle(Program& p, Text& title) {
  uint8_t b = 0;
  if (!SkipLeadIn(p, b)) return false;
  title.assign(1, static_cast<char>(b));
  for (;;) {
    if (!ReadByte(p, b)) return false;
    if (b < 32) return true;
    if (title.size() < MaxTextLength) title.push_back(static_cast<char>(b));
  }
}

// The two repeat bytes, which must stand side by side. H must divide the
// 512 entries of a line and V must be at least 1, or lines would run past
// the end of DepthLine or never be cleared.
bool ReadRepeats(Program& p) {
  ReaderState& r = p.Reader;
  uint8_t h = 0, v = 0;
  if (!SkipLeadIn(p, h)) return false;
  if (!ReadByte(p, v)) return false;
  if (h < 33 || v < 33) return false;
  r.HRepeat = static_cast<uint8_t>(h - 33);
  r.VRepeat = static_cast<uint8_t>(v - 33);
  if (r.HRepeat == 0 || LineLength % r.HRepeat != 0) return false;
  if (r.VRepeat == 0) return false;
  return true;
}

void HandOver(Program& p) {
  ReaderState& r = p.Reader;
  if (r.OnHandOver) r.OnHandOver(r.DepthLine);
  switch (p.App.CommandCode) {
    case Command::ViewAnaglyph:
      RenderAnaglyph(p);
      break;
    case Command::ViewWhiteBlack:
      RenderWhiteBlack(p);
      break;
    case Command::WritePostScript:
      EmitPrintRow(p);
      EmitPrintRow(p);
      // Printing reads no keys (they stay queued), but the front-end shows
      // the progress and acts on Ctrl+C here: the program ends and the page
      // is dropped, as on SIGTERM, rather than after the last row.
      p.M.Service();
      break;
    default:
      break;
  }
  ++r.LineCounter;
}

// During a view: a waiting key is read into LastKey; Esc ends the decoding
// after this token.
void PollKeys(Program& p) {
  ReaderState& r = p.Reader;
  if (Printing(p) || !p.Input.KeyWaiting()) return;
  p.Input.LastKey = 0;
  while (p.Input.LastKey == 0) p.Input.LastKey = p.Input.ReadKeyCode();
  if (p.Input.LastKey == KeyEsc) {
    r.StopRequested = true;
    r.BlockIndex = r.BlockCount;
  }
}

// One token. False when the token is outside the format.
bool DecodeToken(Program& p) {
  ReaderState& r = p.Reader;
  r.RunDepth = r.BlockBuffer[r.BlockIndex];
  ++r.BlockIndex;
  if (r.BlockIndex == r.BlockCount && !AtEnd(p)) {
    r.BlockCount = RefillBlock(p);
    r.BlockIndex = 0;
  }
  // Values above 191 occur only as counts; as a token they would reach
  // before the start of the ring.
  if (r.RunDepth > LastReference) return false;
  if (r.RunDepth >= 64 || r.BlockIndex == r.BlockCount) {
    // A reference k = value - 63 tokens back. A lone last value (the
    // checksum character, 0..63) gives a distance of zero or less and reads
    // up to position 381 of the ring, where 256..511 hold 0.
    const int d = 2 * (static_cast<int>(r.RunDepth) - 63);
    const int ringPos = r.RingPos;
    const int source = ringPos < d ? ringPos + RingUsed - d : ringPos - d;
    r.PairRing[r.RingPos] = r.PairRing[source];
    r.RunDepth = r.PairRing[source];
    ++r.RingPos;
    r.PairRing[r.RingPos] = r.PairRing[source + 1];
    r.RunCount = r.PairRing[source + 1];
  } else {
    r.RunCount = r.BlockBuffer[r.BlockIndex];
    ++r.BlockIndex;
    r.PairRing[r.RingPos] = r.RunDepth;
    ++r.RingPos;
    r.PairRing[r.RingPos] = r.RunCount;
  }
  ++r.RingPos;
  ExpandRun(p, r.RunDepth, r.RunCount);
  if (r.RingPos == RingUsed) r.RingPos = 0;
  return true;
}

void DecodeBody(Program& p) {
  ReaderState& r = p.Reader;
  r.BlockCount = 0;
  r.RunCount = 0;
  r.RingPos = 0;
  do {
    r.BlockIndex = 0;
    r.BlockCount = RefillBlock(p);
    // The token loop needs a value: an empty body, or one that goes on with
    // nothing but blanks after a complete token, has none.
    if (r.ReadStopped) return;
    if (r.BlockCount == 0 || p.Reader.File->Failed()) {
      FailFormat(p);
      return;
    }
    do {
      r.StopRequested = false;
      if (!DecodeToken(p) || r.File->Failed()) {
        FailFormat(p);
        return;
      }
      if (r.Failed()) return;  // the PostScript file could not be written
      PollKeys(p);
    } while (r.BlockIndex != r.BlockCount);
  } while (!r.StopRequested && !AtEnd(p));
}

void FinishPostScript(Program& p) {
  ReaderState& r = p.Reader;
  if (r.ReadStopped) {
    AbandonPostScript(p);
    return;
  }
  if (!r.Failed()) {
    if (!WritePostScriptTrailer(p)) Fail(p, ReadFailure::Write);
  } else {
    AbandonPostScript(p);
  }
  // The prompt beeps; the command loop then skips its "done" prompt.
  if (r.Failed()) PressAnyKeyText(p, p.App.MessageText);
}

}  // namespace

uint16_t RefillBlock(Program& p) {
  ReaderState& r = p.Reader;
  uint16_t count = 0;
  uint8_t b = 0;
  while (count < r.BlockBuffer.size() && ReadByte(p, b)) {
    if (b <= 32) continue;
    r.BlockBuffer[count++] = static_cast<uint8_t>(b - 33);
  }
  return count;
}

void ExpandRun(Program& p, uint8_t depth, uint8_t count) {
  ReaderState& r = p.Reader;
  // The line is written again on every run; when nothing has touched the
  // screen since the last time, the cells already hold it.
  if (Printing(p) && !p.Print.CreatingShown) {
    p.Win.PutTextCentred(MessageRow, CreatingFore, CreatingBack, CreatingText);
    p.Print.CreatingShown = true;
  }
  const uint8_t sample = p.App.InvertDepth ? static_cast<uint8_t>(63 - depth) : depth;
  // (count + 1) x HRepeat entries. The header check keeps HRepeat a divisor
  // of 512, so the line's end always falls between two groups of HRepeat
  // entries, and the run can be written in stretches up to each line end.
  int remaining = (count + 1) * r.HRepeat;
  int index = r.LineIndex;
  while (remaining > 0) {
    const int n = std::min(remaining, LineLength - index);
    std::fill_n(r.DepthLine.begin() + index, n, sample);
    index += n;
    remaining -= n;
    if (index >= LineLength) {
      r.LineIndex = static_cast<uint16_t>(index);
      for (int v = 0; v < r.VRepeat; ++v) HandOver(p);
      index = 0;
      r.LineIndex = 0;
      if (Printing(p) && p.Print.Out && p.Print.Out->Failed()) {
        Fail(p, ReadFailure::Write);
        return;
      }
    }
  }
  r.LineIndex = static_cast<uint16_t>(index);
}

void ReadStereogramFile(Program& p) {
  ReaderState& r = p.Reader;
  AppState& app = p.App;
  r.Failure = ReadFailure::None;
  r.StopRequested = false;
  r.ReadStopped = false;
  r.BytesSinceBreak = 0;
  if (app.GraphMode != NoGraphics) ShowFooter(p, EscapeText);
  r.LineCounter = 0;
  const Text& name = app.RleFileName;
  const std::size_t dot = name.find('.');
  const Text baseName = dot == Text::npos ? Text() : name.substr(0, dot + 1);
  p.Render.ScreenRow = 0;
  p.Print.PrintRows = 0;
  p.Print.RowsWritten = 0;
  p.Print.PercentShown = -1;
  p.Print.CreatingShown = false;
  p.Synth.StripWidth = (1279 + 1) / 10;
  r.LineIndex = 0;

  r.File = p.M.Disk.OpenRead(r.BoundPath);
  if (!r.File) {
    Fail(p, ReadFailure::Read);
    if (Printing(p)) PressAnyKeyText(p, app.MessageText);
    return;
  }

  Text title;
  const bool titleRead = ReadTitle(p, title);
  if (titleRead && Printing(p)) {
    p.Synth.StripWidth = 256;
    WritePostScriptHeader(p, app.WorkDir, baseName, title);
    if (!p.Print.Out) Fail(p, ReadFailure::Create);
  }
  if (!r.Failed()) {
    if (!titleRead || !ReadRepeats(p))
      FailFormat(p);
    else
      DecodeBody(p);
  }
  r.File.reset();
  if (Printing(p)) FinishPostScript(p);
}

}  // namespace px
