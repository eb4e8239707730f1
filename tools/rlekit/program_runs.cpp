#include "rlekit/program_runs.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/picture_commands.h"
#include "imaging/file_validation.h"
#include "imaging/rle_reader.h"
#include "platform/dos.h"
#include "platform/frontend/headless/headless_frontend.h"
#include "program/program.h"
#include "files/input_file.h"
#include "files/output_file.h"

namespace px::rlekit {
namespace fs = std::filesystem;

namespace {

std::string DirOf(const std::string& hostFile) {
  fs::path dir = fs::absolute(fs::path(hostFile)).parent_path();
  return dir.lexically_normal().string();
}

// One run of the program: the headless front-end, DOS with drive C on a
// host directory (and current there), the emulated PC and the program state.
// Its prompts find no input to come: each shows its message and the command
// goes on, so a command ends where a user would first be asked for a key.
struct Session {
  explicit Session(const std::string& dir) : Disk(Config(dir)), M(Fe, Disk), P(M) {}

  static DosConfig Config(const std::string& dir) {
    DosConfig c;
    c.DriveC = dir;
    c.StartDir = dir;
    return c;
  }

  // Points the program at a file of drive C's root.
  void Choose(const std::string& dosName) {
    P.App.WorkDir = "C:\\";
    P.App.RleFileName = CutText(dosName);
    P.App.FileChosen = true;
  }

  HeadlessFrontend Fe;
  Dos Disk;
  Machine M;
  Program P;
};

// Why the program stopped, as a verdict and a line for the tool's user.
RunOutcome FromProgram(const Program& p) {
  RunOutcome o;
  switch (p.Reader.Failure) {
    case ReadFailure::None: break;
    case ReadFailure::Checksum:
      o.What = RunOutcome::Kind::Invalid;
      o.Message = "checksum error";
      break;
    case ReadFailure::Format:
      o.What = RunOutcome::Kind::Invalid;
      o.Message = "file format error";
      break;
    case ReadFailure::Read:
      o.What = RunOutcome::Kind::Failed;
      o.Message = "a read error while the viewer read it";
      break;
    case ReadFailure::Create:
      o.What = RunOutcome::Kind::Failed;
      o.Message = "the PostScript file cannot be created";
      break;
    case ReadFailure::Write:
      o.What = RunOutcome::Kind::Failed;
      o.Message = "the PostScript file cannot be written";
      break;
  }
  return o;
}

// Validation with the text-screen report that the program gives for
// commands without graphics.
bool Validate(Session& s) {
  ValidateFile(s.P);
  return s.P.App.FileValid;
}

// The program's text writer over one of rlekit's outputs: the lines go
// through a buffer of the program's size, and Commit puts the file in place.
// Messages of a failed write land in Error.
class OutputTextWriter : public DosTextWriter {
 public:
  OutputTextWriter(files::OutputFile& out, std::size_t bufferBytes, std::string& error)
      : Out_(out), Error_(error), Capacity_(bufferBytes == 0 ? 1 : bufferBytes), Buffer_(Capacity_) {}
  // Whole pieces at a time, flushed each time the buffer is full: where
  // writing character by character would flush it.
  void Write(std::string_view s) override {
    while (!s.empty() && !Failed_) {
      const std::size_t n = std::min(Capacity_ - Used_, s.size());
      std::memcpy(Buffer_.data() + Used_, s.data(), n);
      Used_ += n;
      s.remove_prefix(n);
      if (Used_ >= Capacity_) Flush();
    }
  }
  void WriteChar(char c) override { Write(std::string_view(&c, 1)); }
  void EndLine() override { Write("\r\n"); }
  bool Failed() const override { return Failed_; }
  bool Commit() override {
    Flush();
    // A failed write is reported by Commit too, which drops the file.
    return Out_.Commit(Error_) && !Failed_;
  }
  void Abandon() override { Out_.Discard(); }

 private:
  void Flush() {
    if (!Failed_ && Used_ > 0 && !Out_.Write(Buffer_.data(), Used_)) {
      Failed_ = true;
      Error_ = Out_.WriteError();
    }
    Used_ = 0;
  }
  files::OutputFile& Out_;
  std::string& Error_;
  std::size_t Capacity_;
  std::vector<uint8_t> Buffer_;
  std::size_t Used_ = 0;  // bytes of Buffer_ waiting to be written
  bool Failed_ = false;
};

}  // namespace

std::string DosNameOf(const std::string& hostFile) {
  const std::string dir = DirOf(hostFile);
  const std::string fallback = fs::path(hostFile).filename().string();
  Dos dos(Session::Config(dir));
  std::error_code ec;
  DosSearch search;
  for (int rc = dos.FindFirst("C:\\*.*", AttrAnyFile & ~AttrVolume, search); rc == DosOk;
       rc = dos.FindNext(search)) {
    if (search.Attr & AttrDirectory) continue;
    const std::string host = dos.HostPath("C:\\" + search.Name);
    if (!host.empty() && fs::equivalent(host, hostFile, ec)) return search.Name;
  }
  return fallback;
}

std::string DefaultPostScriptPath(const std::string& hostFile) {
  // The picture's own name, never a DOS alias that another file may share.
  return fs::path(hostFile).replace_extension(".ps").string();
}

RunOutcome ProgramCheck(const std::string& hostFile) {
  Session s(DirOf(hostFile));
  s.Choose(DosNameOf(hostFile));
  s.P.App.CommandCode = Command::DecodeOnly;
  if (!Validate(s)) return FromProgram(s.P);
  ReadStereogramFile(s.P);
  return FromProgram(s.P);
}

RunOutcome ProgramDepthRows(const std::string& hostFile, std::vector<rle::DepthRow>& rows) {
  Session s(DirOf(hostFile));
  s.Choose(DosNameOf(hostFile));
  s.P.App.CommandCode = Command::DecodeOnly;
  rows.clear();
  if (!Validate(s)) return FromProgram(s.P);
  s.P.Reader.OnHandOver = [&](const std::array<uint8_t, 1025>& line) {
    rle::DepthRow row;
    std::copy(line.begin(), line.begin() + 512, row.begin());
    rows.push_back(row);
  };
  ReadStereogramFile(s.P);
  return FromProgram(s.P);
}

RunOutcome ProgramPostScript(const std::string& hostFile, const PictureSettings& settings,
                             const std::string& outHost, files::OutputName name) {
  // The program's command 3 on the picture where it lies; only the page's
  // writer is rlekit's, so that it goes to outHost, which is opened only once
  // the picture has proved valid.
  files::OutputFile out;  // outlives the program's writer over it
  std::string outError;
  Session s(DirOf(hostFile));
  s.Choose(DosNameOf(hostFile));
  s.P.App.CommandCode = Command::WritePostScript;
  s.P.App.Density = settings.Density;
  s.P.App.InvertDepth = settings.InvertDepth;
  s.P.Print.CreateOutput = [&](std::size_t bufferBytes) -> std::unique_ptr<DosTextWriter> {
    if (!out.Open(outHost, outError, name)) return nullptr;
    return std::make_unique<OutputTextWriter>(out, bufferBytes, outError);
  };
  MakePostScriptFile(s.P);
  RunOutcome o = FromProgram(s.P);
  const ReadFailure f = s.P.Reader.Failure;
  if (f == ReadFailure::Create || f == ReadFailure::Write)
    o.Message = outError.empty() ? "cannot write '" + outHost + "'" : outError;
  return o;
}

RunOutcome ProgramView(const std::string& hostFile, ViewKind view, const PictureSettings& settings,
                       Graphics::Framebuffer& screen) {
  Session s(DirOf(hostFile));
  const std::string dosName = DosNameOf(hostFile);
  s.Choose(dosName);
  AppState& app = s.P.App;
  app.CommandCode = view == ViewKind::WhiteBlack ? Command::ViewWhiteBlack : Command::ViewAnaglyph;
  app.RedGreen = view != ViewKind::RedBlue;
  app.Density = settings.Density;
  app.InvertDepth = settings.InvertDepth;
  // The program's view command. Its footer prompt goes on unanswered and
  // leaves the picture as the user sees it at the prompt; the return to text
  // mode after it keeps the graphics screen's pixels.
  View(s.P);
  if (app.GraphMode == NoGraphics) {
    RunOutcome o;
    o.What = RunOutcome::Kind::Failed;
    o.Message = "the graphics screen could not be started";
    return o;
  }
  if (s.P.Reader.Failed()) return FromProgram(s.P);
  screen = s.M.Gfx.Pixels();
  return {};
}

}  // namespace px::rlekit
