// Arbitrary bytes as an .RLE file on drive C:, taken down the road of a view
// or PostScript command: validation, then decoding into the white/black view,
// the anaglyph view or a PostScript file. One Program lives across all
// inputs, as it lives across the files of one run, so the reader's ring and
// buffers carry over from one input to the next.
//
// Input: byte 0 picks the output and settings, the rest is the file.
//   bits 0-1  command: 0 and 3 anaglyph (1), 1 white/black (2), 2 PostScript (3)
//   bit 2     InvertDepth
//   bit 3     RedGreen off (red/blue)
//   bit 4     append the checksum character that makes the file valid, so
//             that most inputs get past validation into the decoder
//
// Properties checked after every input:
//   - PostScript: a file FUZZ.ps exists exactly when the file was valid and
//     decoding did not fail, and then it is a complete page (39 prolog lines,
//     1033 image lines of 320 digits, "showpage"); nothing else is left in
//     the directory (no temporary file).
//   - Views: the title line and the frame around the picture are untouched
//     by the decoding; every pixel is a palette colour.
//   - The program never waits for more input than the prompts need.
//
// An input whose picture goes on past four pages' worth of hand-overs is cut
// short there: its cost only grows with its length (a few bytes with large
// repeat factors make tens of thousands of rows), and fuzzing time is better
// spent elsewhere. Such an input is abandoned the way a crash of the command
// would leave things, and only the directory is checked.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "program/program.h"
#include "shell/prompts.h"
#include "shell/viewer_frame.h"
#include "fuzz_support.h"
#include "imaging/file_validation.h"
#include "imaging/postscript_writer.h"
#include "imaging/rle_reader.h"
#include "platform/dos.h"
#include "support/scripted_frontend.h"
#include "platform/graphics.h"
#include "platform/machine.h"

namespace {

using px::fuzz::Require;

constexpr int MaxHandOvers = 4 * 512;
struct TooMuchWork {};

struct Rig {
  px::fuzz::ScratchDir Drive{"rle"};
  int HandOvers = 0;
  px::ScriptedFrontend Fe;
  std::unique_ptr<px::Dos> Disk;
  std::unique_ptr<px::Machine> M;
  std::unique_ptr<px::Program> P;

  Rig() {
    px::DosConfig cfg;
    cfg.DriveC = Drive.Path();
    cfg.StartDir = Drive.Path();
    Disk = std::make_unique<px::Dos>(cfg);
    M = std::make_unique<px::Machine>(Fe, *Disk);
    M->Pointer.Installed = false;
    P = std::make_unique<px::Program>(*M);
    P->Reader.OnHandOver = [this](const std::array<uint8_t, 1025>&) {
      if (++HandOvers > MaxHandOvers) throw TooMuchWork{};
    };
    P->Input.InitKeyInput();
    P->Win.Init();
  }
};

Rig& TheRig() {
  static Rig rig;  // kept to the end of the process, as the Program of one run
  return rig;
}

char ChecksumFor(const std::string& bytes) {
  unsigned sum = 0;
  for (unsigned char b : bytes)
    if (b > 33) sum += b - 33u;
  return sum % 64 == 0 ? '\0' : static_cast<char>(33 + sum % 64);
}

// The page the writer promises: prolog, 9 + 1024 image rows, showpage.
void CheckPostScriptPage(const std::string& ps) {
  Require(ps.size() > 10 && ps.compare(ps.size() - 10, 10, "showpage\r\n") == 0,
          "the PostScript file does not end with showpage");
  std::size_t lines = 0, pos = 0;
  while (pos < ps.size()) {
    std::size_t end = ps.find("\r\n", pos);
    Require(end != std::string::npos, "a PostScript line without CR LF");
    ++lines;
    if (lines > 39 && lines <= 39 + 1033) {
      Require(end - pos == 320, "an image row that is not 320 digits long");
      for (std::size_t i = pos; i < end; ++i)
        Require(std::isxdigit(static_cast<unsigned char>(ps[i])) != 0, "a non-hex digit in an image row");
    }
    pos = end + 2;
  }
  Require(lines == 39 + 1033 + 1, "the PostScript file does not have 1073 lines");
}

void CheckOnlyExpectedFiles(const std::string& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    Require(name == "FUZZ.RLE" || name == "FUZZ.ps", "a file was left in the directory: " + name);
  }
}

// The pixels of the screen outside the picture area and above the footer:
// the title line and the frame. The framebuffer is read directly, not through
// the viewport-relative GetPixel.
bool InFrame(const px::Viewport& v, int x, int y) { return y <= v.Bottom && (y < v.Top || x < v.Left || x > v.Right); }

std::string FramePixels(px::Program& p) {
  px::PictureViewport(p);
  const px::Viewport v = p.M.Gfx.GetViewport();
  std::string out;
  for (int y = 0; y <= v.Bottom; ++y)
    for (int x = 0; x < px::Graphics::Width; ++x)
      if (InFrame(v, x, y)) out.push_back(static_cast<char>(p.M.Gfx.Pixels()[static_cast<std::size_t>(y) * px::Graphics::Width + x]));
  return out;
}

void CheckFrameKept(px::Program& p, const std::string& before) {
  const std::string after = FramePixels(p);
  if (after == before) return;
  const px::Viewport v = p.M.Gfx.GetViewport();
  std::size_t i = 0;
  for (int y = 0; y <= v.Bottom; ++y)
    for (int x = 0; x < px::Graphics::Width; ++x) {
      if (!InFrame(v, x, y)) continue;
      if (before[i] != after[i])
        px::fuzz::Violated("decoding drew outside the picture area, first at x " + std::to_string(x) + ", y " +
                           std::to_string(y));
      ++i;
    }
}

void RunView(Rig& r) {
  px::Program& p = *r.P;
  p.App.MessageText = "Viewer : FUZZ.RLE";
  if (p.App.GraphicsUnstarted)
    px::StartGraphics(p);
  else
    px::ReenterGraphics(p);
  Require(p.App.GraphMode != px::NoGraphics, "the graphics screen did not start");
  const std::string frame = FramePixels(p);
  px::ValidateFile(p);
  if (p.App.FileValid) {
    px::ReadStereogramFile(p);
    CheckFrameKept(p, frame);
    px::PressAnyKeyGraphic(p, p.Reader.Failed() ? std::string_view(p.App.MessageText) : std::string_view());
  } else {
    px::PressAnyKeyGraphic(p, p.App.MessageText);
  }
  for (uint8_t c : p.M.Gfx.Pixels()) Require(c < 16, "a pixel outside the palette");
  px::RestoreTextMode(p);
}

void RunPrint(Rig& r) {
  px::Program& p = *r.P;
  const int16_t saved = p.App.GraphMode;
  p.App.GraphMode = px::NoGraphics;
  px::ValidateFile(p);
  if (p.App.FileValid) {
    px::ReadStereogramFile(p);
    if (!p.Reader.Failed()) px::PressAnyKeyText(p, " PostScipt Done ");
  }
  p.App.GraphMode = saved;
  const bool written = p.App.FileValid && !p.Reader.Failed();
  const std::string ps = r.Drive / "FUZZ.ps";
  Require(std::filesystem::exists(ps) == written,
          written ? "no PostScript file after a successful run" : "a PostScript file after a failed run");
  if (written) CheckPostScriptPage(px::fuzz::ReadHostFile(ps));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Rig& r = TheRig();
  px::Program& p = *r.P;
  const uint8_t mode = data[0];
  std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode & 0x10) {
    const char c = ChecksumFor(file);
    if (c != '\0') file.push_back(c);
  }
  px::fuzz::WriteHostFile(r.Drive / "FUZZ.RLE", file.data(), file.size());
  std::error_code ec;
  std::filesystem::remove(r.Drive / "FUZZ.ps", ec);

  static const px::Command commands[4] = {px::Command::ViewAnaglyph, px::Command::ViewWhiteBlack,
                                         px::Command::WritePostScript, px::Command::ViewAnaglyph};
  p.App.CommandCode = commands[mode & 3];
  p.App.InvertDepth = (mode & 4) != 0;
  p.App.RedGreen = (mode & 8) == 0;
  p.App.WorkDir = "C:\\";
  p.App.RleFileName = "FUZZ.RLE";
  p.App.FileChosen = true;
  // Every prompt takes one key; a few spare ones stay queued for the next
  // input. They arrive only when the program waits, never during decoding.
  while (r.Fe.Pending() < 4) r.Fe.Key(' ');
  const std::size_t before = r.Fe.Pending();
  const int16_t graphMode = p.App.GraphMode;
  r.HandOvers = 0;
  try {
    if (p.App.CommandCode == px::Command::WritePostScript)
      RunPrint(r);
    else
      RunView(r);
  } catch (const px::ScriptExhausted&) {
    px::fuzz::Violated("the program waited for more keys than its prompts take");
  } catch (const TooMuchWork&) {
    px::AbandonPostScript(p);
    p.Reader.File.reset();
    if (p.App.CommandCode == px::Command::WritePostScript)
      p.App.GraphMode = graphMode;
    else
      px::RestoreTextMode(p);
  }
  Require(before - r.Fe.Pending() <= 2, "the program read more keys than its prompts take");
  CheckOnlyExpectedFiles(r.Drive.Path());
  return 0;
}
