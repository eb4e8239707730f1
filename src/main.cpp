// Reads the command line, chooses a front-end, builds the emulated PC and
// runs the program on it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "command_line.h"
#include "user_samples.h"
#include "platform/dos.h"
#include "platform/frontend/terminal/terminal_frontend.h"
#include "tui/win_kit.h"
#ifdef PARALLAXOR_HAVE_WINDOW
#include "platform/frontend/window/window_frontend.h"
#endif

namespace {

#ifdef PARALLAXOR_HAVE_WINDOW
// Goes to FrontendsToTry as the build's answer; Open tests the same macro, so the two agree.
constexpr bool WindowBuilt = true;
#else
constexpr bool WindowBuilt = false;
#endif

std::unique_ptr<px::Frontend> Open(px::FrontendKind kind, std::string& error) {
  if (kind == px::FrontendKind::Terminal) return px::MakeTerminalFrontend(error);
#ifdef PARALLAXOR_HAVE_WINDOW
  return px::MakeWindowFrontend(error);
#else
  error = "this build has no window front-end (SDL2 was not found)";
  return nullptr;
#endif
}

// A variable that is set but empty counts as unset.
bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// The automatic choice opens the terminal first, to learn whether it shows
// pictures; when the window is taken instead, the terminal is given back
// before the window opens.
std::unique_ptr<px::Frontend> OpenFrontend(px::FrontendWish wish, std::string& error) {
  bool display = Named("DISPLAY") || Named("WAYLAND_DISPLAY");
  std::unique_ptr<px::Frontend> terminal;
  // A wish other than Automatic skips this probe, so terminal stays null and pictures is false
  // below.
  if (wish == px::FrontendWish::Automatic) terminal = px::MakeTerminalFrontend(error);
  bool pictures = terminal && terminal->CanShowPixels();
  for (px::FrontendKind kind : px::FrontendsToTry(wish, WindowBuilt, display, pictures)) {
    // The terminal opened for the probe is handed over as it is, not opened a second time.
    if (kind == px::FrontendKind::Terminal && terminal) return terminal;
    terminal.reset();
    // A failed kind moves the loop on to the next one; null is returned only when the list runs
    // out.
    if (auto fe = Open(kind, error)) return fe;
  }
  return nullptr;
}

// --samples without a folder named: the user's copy, made on first use.
bool StartInOwnSamples(px::DosConfig& drives, std::string& error) {
  std::string installed = px::InstalledFolder("share/parallaxor/samples");
  if (installed.empty()) {
    error = "--samples: no sample pictures are installed beside this program";
    return false;
  }
  std::string folder = px::UserSamplesFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), error);
  // The && chain stops at the first step that fails, so the start directory is set only once the
  // copy has succeeded.
  return !folder.empty() && px::CopySamplesOnce(installed, folder, error) &&
         px::SetStartDirectory(folder, drives, error);
}

// Help and version go to standard output; a failed write is an error.
int Print(const std::string& text) {
  // stdout may be buffered, so fputs can succeed and a full disk show up only at the flush.
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::perror("parallaxor: cannot write to standard output");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With argc 0 both iterators are argv, giving an empty list; argv + 1 would start past the end.
  px::CommandLine command = px::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (command.What) {
    case px::CommandLine::Action::Help:
      return Print(px::HelpText(px::InstalledFolder("share/doc/parallaxor")));
    case px::CommandLine::Action::Version:
      return Print(px::VersionText());
    case px::CommandLine::Action::Fail:
      std::fprintf(stderr, "parallaxor: %s\n", command.Error.c_str());
      return 2;
    case px::CommandLine::Action::Run:
      break;
  }
  px::DosConfig drives = px::DosConfig::FromEnvironment();
  std::string error;
  if (!command.Directory.empty() && !px::SetStartDirectory(command.Directory, drives, error)) {
    std::fprintf(stderr, "parallaxor: %s\n", error.c_str());
    return 2;
  }
  // A directory named on the command line wins over the samples folder. Failing here exits with 1,
  // while a bad command line or directory exits with 2.
  if (command.Directory.empty() && command.OwnSamples && !StartInOwnSamples(drives, error)) {
    std::fprintf(stderr, "parallaxor: %s\n", error.c_str());
    return 1;
  }
  // Built only after drives has its final start directory. It and the front-end are declared
  // outside the block below, so they outlive the machine that uses them.
  px::Dos dos(drives);
  std::unique_ptr<px::Frontend> frontend =
      OpenFrontend(px::WishedFrontend(command.Frontend, std::getenv("PARALLAXOR_FRONTEND")), error);
  if (!frontend) {
    std::fprintf(stderr, "parallaxor: %s\n", error.c_str());
    return 1;
  }
  int code = 0;
  int endSignal = 0;
  std::string fatal;
  bool noPictures = false;
  {
    px::Machine machine(*frontend, dos);
    machine.SpeakerOn = px::SpeakerWanted(std::getenv("PARALLAXOR_SOUND"));
    px::Program program(machine);
    try {
      code = px::RunProgram(program);
    } catch (const px::FatalStop& stop) {
      // The text is kept for later, because the front-end still holds the terminal here; a fatal
      // stop exits with 0.
      fatal = stop.Line;
      code = 0;
    } catch (const px::FrontendQuit& quit) {
      code = quit.ExitCode;
      endSignal = quit.Signal;
    }
    // Program is declared outside the try, so the flag can be read after an exception too, but not
    // beyond this block.
    noPictures = program.App.NoGraphicsShown;
  }
  frontend.reset();  // gives the terminal back before anything is printed
  if (!fatal.empty()) std::fprintf(stderr, "%s\n", fatal.c_str());
  if (endSignal != 0) {
    // With the default action restored, raising the signal again lets the parent process see a
    // death by signal rather than an exit code. Such a death runs no destructors, which is why the
    // machine and the front-end are already gone by now.
    std::signal(endSignal, SIG_DFL);
    std::raise(endSignal);
  }
  if (noPictures) std::fprintf(stderr, "%s\n", px::NoPicturesHint().c_str());
  return code;
}
