// The program's command line and the start-up choices made from it and the
// environment: which front-end, which folder drive C starts in, whether the
// speaker sounds. Pure functions, so that a table of cases can test them.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"

namespace px {

enum class FrontendWish { Automatic, Window, Terminal };
enum class FrontendKind { Window, Terminal };

struct CommandLine {
  enum class Action { Run, Help, Version, Fail };
  Action What = Action::Run;
  FrontendWish Frontend = FrontendWish::Automatic;  // from the options alone
  bool OwnSamples = false;                           // --samples: start in the user's copy
  std::string Directory;                             // a folder or a file; empty: the working directory
  std::string Error;                                 // for Fail: one line, without the program name
};

// Reads the arguments that follow the program name. The first of --help,
// --version or a mistake decides, as the arguments come.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The option wins; without one PARALLAXOR_FRONTEND (given here, may be null)
// says "window" or "terminal"; anything else leaves the choice automatic.
FrontendWish WishedFrontend(FrontendWish option, const char* environment);

// The front-ends to try, in order. The automatic choice stays in the
// terminal the program was started from when that terminal shows pictures
// (terminalShowsPictures, found by opening it first); otherwise it takes the
// window when one can be shown and falls back to the terminal. A wish is
// final.
std::vector<FrontendKind> FrontendsToTry(FrontendWish wish, bool windowBuilt, bool displayNamed,
                                         bool terminalShowsPictures);

// PARALLAXOR_SOUND (may be null): "off" silences the speaker.
bool SpeakerWanted(const char* environment);

// Makes the folder drive C starts in: path itself when it is a folder, the
// folder it lies in when it is anything else (a picture opened from a file
// manager). False, with a one-line reason, when it does not exist, its
// folder cannot be entered or does not lie on drive C.
bool SetStartDirectory(const std::string& path, DosConfig& config, std::string& error);

// The folder below the installation's prefix (the parent of the program's
// own folder), e.g. "share/doc/parallaxor"; empty when there is none.
std::string InstalledFolder(const std::string& below);

// The one line printed after a run in which a view found no graphics
// screen: the ways to see the pictures.
std::string NoPicturesHint();

// What --help and --version print. docsDir: where the guides are installed,
// or empty when they are not to be found.
std::string HelpText(const std::string& docsDir);
std::string VersionText();

}  // namespace px
