#include "rlekit/program_runs.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/picture_commands.h"
#include "imaging/file_validation.h"
#include "imaging/rle_reader.h"
#include "platform/dos.h"
#include "platform/frontend/scripted/scripted_frontend.h"
#include "program/program.h"

namespace px::rlekit {
namespace fs = std::filesystem;

namespace {

std::string DirOf(const std::string& hostFile) {
  fs::path dir = fs::absolute(fs::path(hostFile)).parent_path();
  return dir.lexically_normal().string();
}

// One run of the program: scripted front-end, DOS with drive C on a host
// directory (and current there), the emulated PC and the program state.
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

  // Runs an operation that may end in a prompt; a prompt that finds the
  // script empty ends the operation there, with the screen as it stands.
  template <typename F>
  void UntilPrompt(F&& f) {
    try {
      f();
    } catch (const ScriptExhausted&) {
    }
  }

  ScriptedFrontend Fe;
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
      o.Message = "the file cannot be read";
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
// commands without graphics; its prompt finds no key and ends there.
bool Validate(Session& s) {
  s.UntilPrompt([&] { ValidateFile(s.P); });
  return s.P.App.FileValid;
}

struct TempDir {
  std::string Path;
  ~TempDir() {
    if (!Path.empty()) {
      std::error_code ec;
      fs::remove_all(Path, ec);
    }
  }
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
  const std::string name = DosNameOf(hostFile);
  const std::size_t dot = name.find('.');
  const std::string base = dot == std::string::npos ? std::string() : name.substr(0, dot + 1);
  Dos dos(Session::Config(DirOf(hostFile)));
  std::string host = dos.HostPath("C:\\" + base + "ps");
  return host.empty() ? (fs::path(DirOf(hostFile)) / (base + "ps")).string() : host;
}

RunOutcome ProgramCheck(const std::string& hostFile) {
  Session s(DirOf(hostFile));
  s.Choose(DosNameOf(hostFile));
  s.P.App.CommandCode = Command::DecodeOnly;
  if (!Validate(s)) return FromProgram(s.P);
  s.UntilPrompt([&] { ReadStereogramFile(s.P); });
  return FromProgram(s.P);
}

RunOutcome ProgramDepthRows(const std::string& hostFile, std::vector<DepthRow>& rows) {
  Session s(DirOf(hostFile));
  s.Choose(DosNameOf(hostFile));
  s.P.App.CommandCode = Command::DecodeOnly;
  rows.clear();
  if (!Validate(s)) return FromProgram(s.P);
  s.P.Reader.OnHandOver = [&](const std::array<uint8_t, 1025>& line) {
    DepthRow row;
    std::copy(line.begin(), line.begin() + 512, row.begin());
    rows.push_back(row);
  };
  s.UntilPrompt([&] { ReadStereogramFile(s.P); });
  return FromProgram(s.P);
}

RunOutcome ProgramPostScript(const std::string& hostFile, const PictureSettings& settings,
                             const std::string& outHost) {
  RunOutcome fail;
  fail.What = RunOutcome::Kind::Failed;
  // The program writes its PostScript file beside the picture. Give it a
  // private directory beside the target holding a copy of the picture, so
  // the file appears there and can be renamed into place in one step.
  std::string outDir = fs::absolute(fs::path(outHost)).parent_path().string();
  std::string pattern = outDir + "/.rlekit-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    fail.Message = "cannot write '" + outHost + "': " + std::error_code(errno, std::generic_category()).message();
    return fail;
  }
  TempDir temp{name.data()};
  const std::string copy = temp.Path + "/PICTURE.RLE";
  // A second name for the picture, or a copy where links cannot be made; the
  // program only reads it.
  std::error_code ec;
  fs::create_hard_link(hostFile, copy, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(hostFile, copy, ec);
  }
  if (ec) {
    fail.Message = "cannot write '" + outHost + "': " + ec.message();
    return fail;
  }

  Session s(temp.Path);
  s.Choose("PICTURE.RLE");
  s.P.App.CommandCode = Command::WritePostScript;
  s.P.App.Density = settings.Density;
  s.P.App.InvertDepth = settings.InvertDepth;
  // The program's command 3 from the validation on; its prompts find the
  // script empty and end it there.
  s.UntilPrompt([&] { MakePostScriptFile(s.P); });
  if (s.P.Reader.Failed() || !s.P.App.FileValid) {
    RunOutcome o = FromProgram(s.P);
    if (o.What == RunOutcome::Kind::Failed && s.P.App.FileValid) o.Message = "cannot write '" + outHost + "'";
    return o;
  }
  const std::string written = temp.Path + "/PICTURE.ps";
  fs::rename(written, outHost, ec);
  if (ec) {
    fail.Message = "cannot write '" + outHost + "': " + ec.message();
    return fail;
  }
  return {};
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
  // The program's view command; it ends at its footer prompt, which finds
  // the script empty, with the screen as the user sees it then.
  s.UntilPrompt([&] { View(s.P); });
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
