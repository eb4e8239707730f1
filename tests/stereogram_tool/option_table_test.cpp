// The option table is the one place an option is defined: the help is made
// from it, the manual page must name every option in it and no other, and the
// command's messages carry the name it was called by.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "parallaxor-stereogram/command_line.h"
#include "parallaxor-stereogram/option_table.h"
#include "parallaxor-stereogram/stereogram_run.h"

namespace px::stereogram_tool::test {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The long options a roff page names, written as \-\-name.
std::set<std::string> OptionsNamedIn(const std::string& roff) {
  std::set<std::string> names;
  const std::regex option(R"(\\-\\-([a-z][a-z\-\\]*[a-z]))");
  for (std::sregex_iterator it(roff.begin(), roff.end(), option), end; it != end; ++it) {
    std::string name = (*it)[1];
    name = std::regex_replace(name, std::regex(R"(\\-)"), "-");
    names.insert("--" + name);
  }
  return names;
}

TEST(OptionTable, ManualPageNamesEveryOptionAndNoOther) {
  const std::string page = ReadText(std::string(PX_SOURCE_DIR) + "/tools/parallaxor-stereogram/parallaxor-stereogram.1");
  ASSERT_FALSE(page.empty());
  std::set<std::string> table;
  for (const Option& o : Options()) table.insert(o.Name);
  EXPECT_EQ(OptionsNamedIn(page), table);
}

TEST(OptionTable, ParsesLongShortAndEqualsForms) {
  const Job a = ParseCommandLine({"in.png", "-o", "out.pdf", "--dpi=150", "--invert", "--title", "T"}, "x");
  EXPECT_EQ(a.Kind, OutputKind::Pdf);
  EXPECT_DOUBLE_EQ(a.Settings.Geo.Dpi, 150);
  EXPECT_TRUE(a.Settings.Invert);
  EXPECT_EQ(a.Title, "T");
  // --density before or after --dots: the density of the dots either way.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"i", "-o", "o.png", "--density", "90", "--dots", "bw"},
        std::vector<std::string>{"i", "-o", "o.png", "--dots", "bw", "--density", "90"}})
    EXPECT_EQ(ParseCommandLine(args, "x").Settings.Dots.Density, 90);
}

TEST(OptionTable, MessagesCarryTheNameTheCommandWasCalledBy) {
  struct Case {
    std::vector<std::string> Args;
    const char* Name;
    int Status;
    const char* Out;  // start of standard output
    const char* Err;  // standard error
  };
  const Case cases[] = {
      {{"--version"}, "parallaxor-stereogram", 0, "parallaxor-stereogram (Parallaxor) ", ""},
      {{"--help"}, "rlekit stereogram", 0, "Usage: rlekit stereogram INPUT -o OUTPUT", ""},
      {{"in.png", "-o", "o.png", "--bogus"}, "parallaxor-stereogram", 2, "",
       "parallaxor-stereogram: unknown option '--bogus' (see 'parallaxor-stereogram --help')\n"},
      {{"in.png", "-o", "o.png", "--quiet=1"}, "rlekit stereogram", 2, "",
       "rlekit: unknown option '--quiet=1' (see 'rlekit stereogram --help')\n"},
      {{"in.png", "-o", "o.png", "--dpi", "1", "--dpi", "2"}, "parallaxor-stereogram", 2, "",
       "parallaxor-stereogram: option '--dpi' given twice\n"},
      {{"in.png", "-o", "o.png", "--size"}, "parallaxor-stereogram", 2, "",
       "parallaxor-stereogram: option '--size' needs a value\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args.back());
    std::ostringstream out, err;
    EXPECT_EQ(RunStereogramCommand(c.Args, out, err, c.Name), c.Status);
    EXPECT_EQ(out.str().rfind(c.Out, 0), 0u) << out.str();
    EXPECT_EQ(err.str(), c.Err);
  }
}

}  // namespace
}  // namespace px::stereogram_tool::test
