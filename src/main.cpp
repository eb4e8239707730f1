// Chooses a front-end, builds the emulated PC and runs the program on it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/main_program.h"
#include "platform/dos.h"
#include "platform/frontend/terminal/terminal_frontend.h"
#include "tui/win_kit.h"
#ifdef PARALLAXOR_HAVE_WINDOW
#include "platform/frontend/window/window_frontend.h"
#endif

namespace {

std::unique_ptr<px::Frontend> ChooseFrontend(std::string& error) {
  const char* wanted = std::getenv("PARALLAXOR_FRONTEND");
  std::string choice = wanted ? wanted : "";
#ifdef PARALLAXOR_HAVE_WINDOW
  bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (choice == "window" || (choice.empty() && display)) {
    if (auto fe = px::MakeWindowFrontend(error)) return fe;
    if (choice == "window") return nullptr;
  }
#else
  if (choice == "window") {
    error = "this build has no window front-end (SDL2 was not found)";
    return nullptr;
  }
#endif
  return px::MakeTerminalFrontend(error);
}

}  // namespace

int main() {
  px::Dos dos(px::DosConfig::FromEnvironment());
  std::string error;
  std::unique_ptr<px::Frontend> frontend = ChooseFrontend(error);
  if (!frontend) {
    std::fprintf(stderr, "parallaxor: %s\n", error.c_str());
    return 1;
  }
  int code = 0;
  std::string fatal;
  {
    px::Machine machine(*frontend, dos);
    px::Program program(machine);
    try {
      code = px::RunProgram(program);
    } catch (const px::FatalStop& stop) {
      fatal = stop.Line;
      code = 0;
    } catch (const px::FrontendQuit& quit) {
      code = quit.ExitCode;
    }
  }
  frontend.reset();  // gives the terminal back before anything is printed
  if (!fatal.empty()) std::fprintf(stderr, "%s\n", fatal.c_str());
  return code;
}
