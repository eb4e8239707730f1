/*
 * Turns the arguments and the environment values passed in into start-up decisions, and supplies
 * the texts printed for them. Parsing only records what was asked; the front-end choice then
 * combines that record with the environment and with what the machine can show. The start folder
 * is checked against the file system and against a trial Dos object before the configuration is
 * changed. Errors come back as text for the caller to print, since nothing here prints or exits.
 */
#include "command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef PX_VERSION
// Used only when the build does not define PX_VERSION itself.
#define PX_VERSION "1.0"
#endif

namespace px {
namespace {

// A null pointer, as getenv gives for an unset variable, becomes an empty string. The cast to
// unsigned char is needed because tolower is undefined for negative values other than EOF, which a
// plain char above 127 can be.
std::string Lower(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Builds a fresh result, so options read before the mistake are dropped and only the action and
// the message count.
CommandLine Failed(std::string error) {
  CommandLine c;
  c.What = CommandLine::Action::Fail;
  c.Error = std::move(error) + " (see parallaxor --help)";
  return c;
}

// The path with links and ".." resolved, or an empty string when realpath fails. With a null
// buffer realpath allocates the result, so it is copied and freed here.
std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string result = real;
  std::free(real);
  return result;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  bool optionsEnded = false;
  bool haveDirectory = false;
  for (const std::string& a : args) {
    // A lone "-" and an empty argument are too short to be options and are taken as names. After
    // "--" a name may begin with a dash: "-- -pics" starts in the folder "-pics".
    bool option = !optionsEnded && a.size() > 1 && a[0] == '-';
    if (!option) {
      if (haveDirectory) return Failed("only one DIRECTORY or FILE may be given, not also '" + a + "'");
      c.Directory = a;
      haveDirectory = true;
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "-h" || a == "--help") {
      // Returning at once leaves later arguments unread: "--help --bogus" prints the help, while
      // "--bogus --help" fails.
      c.What = CommandLine::Action::Help;
      return c;
    } else if (a == "--version") {
      c.What = CommandLine::Action::Version;
      return c;
    } else if (a == "--window" || a == "--terminal") {
      FrontendWish wish = a == "--window" ? FrontendWish::Window : FrontendWish::Terminal;
      // Giving the same option twice is accepted; only a differing second wish is a mistake.
      if (c.Frontend != FrontendWish::Automatic && c.Frontend != wish)
        return Failed("--window and --terminal cannot be given together");
      c.Frontend = wish;
    } else if (a == "--samples") {
      c.OwnSamples = true;
    } else {
      return Failed("unknown option '" + a + "'");
    }
  }
  // Tested after the loop, so a --help that follows an empty name still prints the help.
  if (haveDirectory && c.Directory.empty()) return Failed("the DIRECTORY or FILE given is an empty name");
  return c;
}

FrontendWish WishedFrontend(FrontendWish option, const char* environment) {
  if (option != FrontendWish::Automatic) return option;
  std::string value = Lower(environment);
  if (value == "window") return FrontendWish::Window;
  if (value == "terminal") return FrontendWish::Terminal;
  return FrontendWish::Automatic;
}

// The list is never empty. A wish for the window gives that one entry even when windowBuilt is
// false, so the caller must be ready for it to fail with nothing to fall back on.
std::vector<FrontendKind> FrontendsToTry(FrontendWish wish, bool windowBuilt, bool displayNamed,
                                         bool terminalShowsPictures) {
  switch (wish) {
    case FrontendWish::Window:
      return {FrontendKind::Window};
    case FrontendWish::Terminal:
      return {FrontendKind::Terminal};
    case FrontendWish::Automatic:
      break;
  }
  if (terminalShowsPictures) return {FrontendKind::Terminal};
  if (windowBuilt && displayNamed) return {FrontendKind::Window, FrontendKind::Terminal};
  return {FrontendKind::Terminal};
}

// Case does not matter, so "OFF" silences too; an unset variable or another word leaves the sound
// on.
bool SpeakerWanted(const char* environment) { return Lower(environment) != "off"; }

// config is written only in the last step, so a false return leaves it as it was.
bool SetStartDirectory(const std::string& path, DosConfig& config, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = "cannot start in '" + path + "': " + std::strerror(errno);
    return false;
  }
  // A file (a picture opened from a file manager) starts in its folder, as
  // named: a link to a picture elsewhere still starts beside the link.
  std::string directory = path;
  // The text before the last slash is the folder: "/a/x.rle" gives "/a", "/x.rle" gives "/", and
  // "x.rle", having no slash, gives ".".
  if (!S_ISDIR(st.st_mode)) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) directory = ".";
    else directory = slash == 0 ? "/" : path.substr(0, slash);
  }
  // A folder needs read permission to be listed and execute permission to reach the files in it,
  // so both are asked for.
  if (::access(directory.c_str(), R_OK | X_OK) != 0) {
    error = "cannot start in '" + path + "': " + std::strerror(errno);
    return false;
  }
  // Resolved so that the comparison below sees one spelling of the folder, however it was typed or
  // linked.
  std::string real = RealPath(directory);
  // Drive C starts there only when the folder lies on it and its DOS path
  // fits; otherwise it would quietly start at its root.
  DosConfig trial = config;
  // The test is a round trip: a copy of the configuration starts a Dos there, and the current
  // directory of drive 3 (C) is turned back into a host path. Only if that is the same folder did
  // the drive accept it.
  trial.StartDir = real;
  Dos dos(trial);
  std::string reached = RealPath(dos.HostPath(dos.CurrentDir(3)));
  // The test for empty is needed because two failed lookups would both be empty and compare as
  // equal.
  if (real.empty() || reached != real) {
    error = "cannot start in '" + path + "': it is not on drive C (" + RealPath(config.DriveC) +
            ") or its DOS path is too long";
    return false;
  }
  config.StartDir = real;
  return true;
}

// For a program at /usr/bin/parallaxor, "share/doc/parallaxor" resolves to
// /usr/share/doc/parallaxor. The running executable's own path is used, so an installation moved
// as a whole still finds its folders.
std::string InstalledFolder(const std::string& below) {
  std::string self = RealPath("/proc/self/exe");
  std::size_t slash = self.rfind('/');
  // Also covers a failed lookup of the executable, whose empty path has no slash.
  if (slash == std::string::npos) return {};
  std::string folder = RealPath(self.substr(0, slash) + "/../" + below);
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return folder;
}

std::string NoPicturesHint() {
  return "parallaxor: to see the pictures, run it with --window or in a terminal with sixel or "
         "kitty graphics, or make prints with parallaxor-stereogram";
}

std::string HelpText(const std::string& docsDir) {
  std::string text =
      "Usage: parallaxor [--window | --terminal] [--samples] [DIRECTORY | FILE]\n"
      "Turns .RLE depth pictures into random-dot stereograms: views on the screen\n"
      "and PostScript pages, from an 80 x 25 text screen in a terminal or a window.\n"
      "\n"
      "  DIRECTORY     the folder drive C starts in (default: the working directory)\n"
      "  FILE          a picture: drive C starts in the folder it lies in\n"
      "  --window      show the program in its own window (needs a display)\n"
      "  --terminal    show the program in this terminal\n"
      "  --samples     without DIRECTORY or FILE, start in your own copy of the\n"
      "                sample pictures, made on first use in\n"
      "                $XDG_DATA_HOME/parallaxor/samples (~/.local/share/...)\n"
      "  -h, --help    print this help and exit\n"
      "  --version     print the version and exit\n"
      "\n"
      "Without --window or --terminal the program stays in the terminal it was\n"
      "started from when that terminal shows pictures (sixel or kitty graphics);\n"
      "otherwise it opens a window when a display is there.\n"
      "\n"
      "Keys: A, B or C at the drive prompt. In the menu the arrows, Space, Home, End\n"
      "or the mouse move the bar, Enter or the left button choose, F1..F8 or 1..8\n"
      "choose at once (1 anaglyph view, 2 white/black view, 3 PostScript file,\n"
      "4 change drive, 5 normal/inverted depth, 6 red/green or red/blue, 7 dot\n"
      "density, 8 exit), Esc or the right button leave the menu. In the picker the\n"
      "arrows, PgUp and PgDn move, Enter enters a directory or chooses a file, Esc\n"
      "leaves. In a view Esc stops drawing; then any key goes back.\n"
      "\n"
      "Environment:\n"
      "  PARALLAXOR_FRONTEND=window|terminal   the front-end, when no option names one\n"
      "  PARALLAXOR_GRAPHICS=kitty|sixel|none  how the terminal shows pictures\n"
      "  PARALLAXOR_DRIVE_A, _B, _C            host folders behind the drives\n"
      "  PARALLAXOR_SOUND=off                  no beeps\n"
      "\n"
      "Stereograms for print, in colour and as animations, from ordinary depth\n"
      "images: parallaxor-stereogram INPUT -o OUTPUT [options]\n"
      "(man parallaxor-stereogram).\n"
      "Manual: man parallaxor; .RLE pictures are made with rlekit(1).\n";
  if (!docsDir.empty()) text += "Guides: " + docsDir + "\n";
  return text;
}

std::string VersionText() { return std::string("parallaxor ") + PX_VERSION + "\n"; }

}  // namespace px
