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
#include "platform/dos.h"
#include "platform/frontend/terminal/terminal_frontend.h"
#include "tui/win_kit.h"
#ifdef PARALLAXOR_HAVE_WINDOW
#include "platform/frontend/window/window_frontend.h"
#endif

namespace {

#ifdef PARALLAXOR_HAVE_WINDOW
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

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

std::unique_ptr<px::Frontend> OpenFrontend(px::FrontendWish wish, std::string& error) {
  bool display = Named("DISPLAY") || Named("WAYLAND_DISPLAY");
  for (px::FrontendKind kind : px::FrontendsToTry(wish, WindowBuilt, display))
    if (auto fe = Open(kind, error)) return fe;
  return nullptr;
}

// Help and version go to standard output; a failed write is an error.
int Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::perror("parallaxor: cannot write to standard output");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
  {
    px::Machine machine(*frontend, dos);
    machine.SpeakerOn = px::SpeakerWanted(std::getenv("PARALLAXOR_SOUND"));
    px::Program program(machine);
    try {
      code = px::RunProgram(program);
    } catch (const px::FatalStop& stop) {
      fatal = stop.Line;
      code = 0;
    } catch (const px::FrontendQuit& quit) {
      code = quit.ExitCode;
      endSignal = quit.Signal;
    }
  }
  frontend.reset();  // gives the terminal back before anything is printed
  if (!fatal.empty()) std::fprintf(stderr, "%s\n", fatal.c_str());
  if (endSignal != 0) {
    std::signal(endSignal, SIG_DFL);
    std::raise(endSignal);
  }
  return code;
}
