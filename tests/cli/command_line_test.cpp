/*
 * Checks how arguments and environment values settle what the program does at startup.
 * ParseCommandLine yields an action, a front-end wish and a directory. WishedFrontend then weighs
 * that wish against the environment, and FrontendsToTry turns the result into an ordered list of
 * front-ends. SetStartDirectory checks the named folder or file against drive C and stores where
 * the program starts. These functions take their inputs as parameters, so the tests need no real
 * display or environment; the directory test alone works on disk.
 */
#include "command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace px {
namespace {

namespace fs = std::filesystem;
using Action = CommandLine::Action;

// Frontend and Directory are compared for Run cases alone, and ErrorPart for Fail cases alone. In
// the other rows they are fillers.
struct ParseCase {
  const char* Name;
  std::vector<std::string> Args;
  Action What;
  FrontendWish Frontend;
  const char* Directory;
  const char* ErrorPart;  // a piece of the message, for Fail
};

// Arguments are judged from left to right and the first help request or mistake decides: "--help
// --bogus" gives Help, "--bogus --help" gives Fail. After "--" a leading dash has no special
// meaning, so "--help" becomes a directory name.
TEST(CommandLine, ArgumentsGiveTheActionTheFrontEndAndTheDirectory) {
  const FrontendWish Auto = FrontendWish::Automatic, Win = FrontendWish::Window, Term = FrontendWish::Terminal;
  const ParseCase cases[] = {
      {"nothing", {}, Action::Run, Auto, "", ""},
      {"a directory", {"pics"}, Action::Run, Auto, "pics", ""},
      {"window and directory", {"--window", "/srv/p"}, Action::Run, Win, "/srv/p", ""},
      {"directory then terminal", {"p", "--terminal"}, Action::Run, Term, "p", ""},
      {"the same option twice", {"--window", "--window"}, Action::Run, Win, "", ""},
      {"a lone dash is a name", {"-"}, Action::Run, Auto, "-", ""},
      {"after -- a dash name", {"--", "--help"}, Action::Run, Auto, "--help", ""},
      {"short help", {"-h"}, Action::Help, Auto, "", ""},
      {"help after others", {"--window", "x", "--help"}, Action::Help, Auto, "", ""},
      {"help before a mistake", {"--help", "--bogus"}, Action::Help, Auto, "", ""},
      {"version", {"--version"}, Action::Version, Auto, "", ""},
      {"unknown long option", {"--bogus"}, Action::Fail, Auto, "", "unknown option '--bogus'"},
      {"unknown short option", {"-x"}, Action::Fail, Auto, "", "unknown option '-x'"},
      {"an option with a value", {"--window=yes"}, Action::Fail, Auto, "", "unknown option '--window=yes'"},
      {"a mistake before help", {"--bogus", "--help"}, Action::Fail, Auto, "", "'--bogus'"},
      {"both front-ends", {"--window", "--terminal"}, Action::Fail, Auto, "", "cannot be given together"},
      {"two directories", {"a", "b"}, Action::Fail, Auto, "", "only one DIRECTORY or FILE"},
      {"an empty name", {""}, Action::Fail, Auto, "", "empty name"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CommandLine got = ParseCommandLine(c.Args);
    EXPECT_EQ(got.What, c.What);
    if (c.What == Action::Fail) {
      // The message is matched by a part of its text, so its wording may change around that part.
      // It must still fit on one line and mention --help.
      EXPECT_NE(got.Error.find(c.ErrorPart), std::string::npos) << got.Error;
      EXPECT_EQ(got.Error.find('\n'), std::string::npos) << "one line";
      EXPECT_NE(got.Error.find("--help"), std::string::npos) << "points to the help";
    } else if (c.What == Action::Run) {
      EXPECT_EQ(got.Frontend, c.Frontend);
      EXPECT_EQ(got.Directory, c.Directory);
    }
  }
}

TEST(CommandLine, OptionsWinOverTheEnvironmentAndTheAutomaticChoiceFallsBack) {
  using K = FrontendKind;
  const FrontendWish Auto = FrontendWish::Automatic, Win = FrontendWish::Window, Term = FrontendWish::Terminal;
  // An option beats the environment, whose value is matched without regard to case. An unknown
  // word such as "tty" or an empty value counts as no wish and is not an error.
  struct Case {
    FrontendWish Option;
    const char* Environment;
    FrontendWish Wish;
  } wishes[] = {
      {Auto, nullptr, Auto},   {Auto, "window", Win},  {Auto, "Terminal", Term}, {Auto, "tty", Auto},
      {Auto, "", Auto},        {Term, "window", Term}, {Win, "terminal", Win},   {Win, nullptr, Win},
  };
  for (const Case& c : wishes) {
    SCOPED_TRACE(c.Environment ? c.Environment : "(unset)");
    EXPECT_EQ(WishedFrontend(c.Option, c.Environment), c.Wish);
  }
  // An automatic choice tries the window first only when it is built in, a display exists and the
  // terminal cannot show pictures; the terminal then follows as fallback. An explicit wish gives a
  // list of one, even when that front-end cannot work, so the user sees why it failed.
  struct Try {
    FrontendWish Wish;
    bool WindowBuilt, Display, TerminalPictures;
    std::vector<K> Order;
  } tries[] = {
      {Auto, true, true, false, {K::Window, K::Terminal}},  // tmux on a desktop: the window
      {Auto, true, true, true, {K::Terminal}},              // a sixel xterm on a desktop stays
      {Auto, true, false, false, {K::Terminal}},
      {Auto, true, false, true, {K::Terminal}},
      {Auto, false, true, false, {K::Terminal}},
      {Win, true, false, false, {K::Window}},  // fails with its reason, never the terminal
      {Win, false, true, true, {K::Window}},
      {Win, true, true, true, {K::Window}},  // an option wins over a terminal with pictures
      {Term, true, true, false, {K::Terminal}},
  };
  for (const Try& t : tries) {
    SCOPED_TRACE(::testing::Message() << int(t.Wish) << t.WindowBuilt << t.Display << t.TerminalPictures);
    EXPECT_EQ(FrontendsToTry(t.Wish, t.WindowBuilt, t.Display, t.TerminalPictures), t.Order);
  }
}

TEST(CommandLine, OnlyOffSilencesTheSpeaker) {
  // A null pointer stands for an unset variable and leaves the speaker on, as an empty value does.
  EXPECT_TRUE(SpeakerWanted(nullptr));
  EXPECT_TRUE(SpeakerWanted(""));
  EXPECT_TRUE(SpeakerWanted("on"));
  EXPECT_FALSE(SpeakerWanted("off"));
  EXPECT_FALSE(SpeakerWanted("OFF"));
}

TEST(CommandLine, TheStartDirectoryMustBeAFolderOnDriveC) {
  // mkdtemp replaces the six X characters in place, so it needs a writable string and tmpl holds
  // the real name afterwards.
  std::string tmpl = (fs::temp_directory_path() / "px-cli-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  // The temporary directory may itself be reached through a link. Accepted paths are expected in
  // resolved form, so the root has to be resolved before the comparisons.
  fs::path root = fs::canonical(tmpl);
  fs::create_directories(root / "drive" / "pics");
  fs::create_directories(root / "elsewhere");
  // The link lies outside the drive folder but leads into it, so accepting it shows that the
  // target decides and not the path as typed.
  fs::create_symlink(root / "drive" / "pics", root / "link");
  { std::ofstream(root / "drive" / "file.txt") << "x"; }
  { std::ofstream(root / "elsewhere" / "w.RLE") << "x"; }

  // For link/../file.txt, the link leads to drive/pics and ".." from there is drive, where the
  // file exists. Dropping "link/.." as plain text would look in root, where there is no such file.
  struct Case {
    const char* Name;
    fs::path Directory;
    const char* ErrorPart;  // empty: accepted
    fs::path StartsIn;
  } cases[] = {
      {"a folder on the drive", root / "drive" / "pics", "", root / "drive" / "pics"},
      {"the drive's root", root / "drive", "", root / "drive"},
      {"through a link", root / "link", "", root / "drive" / "pics"},
      {"missing", root / "drive" / "none", "No such file or directory", {}},
      {"a file starts in its folder", root / "drive" / "file.txt", "", root / "drive"},
      {"a file through a link", root / "link" / ".." / "file.txt", "", root / "drive"},
      {"a file off the drive", root / "elsewhere" / "w.RLE", "not on drive C", {}},
      {"off the drive", root / "elsewhere", "not on drive C", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DosConfig config;
    config.DriveC = (root / "drive").string();
    // A marker no case can produce, so a rejected directory can be shown to leave the
    // configuration alone.
    config.StartDir = "/unchanged";
    std::string error;
    bool ok = SetStartDirectory(c.Directory.string(), config, error);
    if (*c.ErrorPart) {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.ErrorPart), std::string::npos) << error;
      // The error must quote the path as the user gave it, not its resolved form.
      EXPECT_NE(error.find(c.Directory.string()), std::string::npos) << "names the folder: " << error;
      EXPECT_EQ(config.StartDir, "/unchanged");
    } else {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(config.StartDir, c.StartsIn.string());
    }
  }
  // The checks in the loop do not end the test when they fail, so the temporary tree is still
  // removed.
  fs::remove_all(root);
}

TEST(CommandLine, HelpFitsAnEightyColumnTerminal) {
  std::istringstream help(HelpText("/usr/share/doc/parallaxor"));
  std::string line;
  int lines = 0;
  while (std::getline(help, line)) {
    ++lines;
    // The limit of 79 leaves the last column free. The length counts bytes, so a non-ASCII
    // character would use up more than one.
    EXPECT_LE(line.size(), 79u) << line;
  }
  // Without this, an empty help text would pass, because the loop would have nothing to check.
  EXPECT_GT(lines, 10);
}

}  // namespace
}  // namespace px
