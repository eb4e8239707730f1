/*
 * Turns the argument list into a Job and writes the help text, both driven by the same option
 * table, so an option's parsing and its help stay together. Parsing first sorts the arguments into
 * options and positional words, then parses the option values, fills in the default DPI and the
 * inputs, and last lets each given option check the finished job. That order matters, because
 * defaults and checks look at what other options have set. The first problem met is thrown as an
 * OptionError, and a request for help or the version returns before inputs and outputs are
 * required.
 */
#include "parallaxor-stereogram/command_line.h"

#include <algorithm>

#include "parallaxor-stereogram/option_table.h"

namespace px::stereogram_tool {
namespace {

constexpr int HelpColumn = 22;  // where the help lines start

// Name carries its own dashes: a Short of 'x', a Name of "--xyz" and a Value of "N" give "-x,
// --xyz N".
std::string OptionLabel(const Option& o) {
  std::string s = o.Short ? std::string("-") + o.Short + ", " + o.Name : o.Name;
  if (o.Value) s += std::string(" ") + o.Value;
  return s;
}

}  // namespace

Job ParseCommandLine(const std::vector<std::string>& args, const std::string& name) {
  Job job;
  std::vector<std::string> positional;
  std::vector<std::pair<const Option*, std::string>> given;
  bool onlyPositional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is too short to be an option and so stays a positional word, meaning standard
    // input. After "--" even a word such as "-x.png" is taken as an input.
    if (onlyPositional || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyPositional = true;
      continue;
    }
    std::string key = a, value;
    bool hasValue = false;
    // Only long options are split, and at the first '=': "--text=a=b" gives the key "--text" and
    // the value "a=b". With nothing after the '=' the value is empty but still counts as given, so
    // the next argument is not consumed.
    if (const std::size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      key = a.substr(0, eq);
      value = a.substr(eq + 1);
      hasValue = true;
    }
    const Option* o = FindOption(key);
    // An option that takes no value is refused with the same message when it is given one by '='.
    if (!o || (!o->Value && hasValue))
      throw OptionError{"unknown option '" + a + "' (see '" + name + " --help')"};
    if (o->Value && !hasValue) {
      if (i + 1 >= args.size()) throw OptionError{"option '" + std::string(o->Name) + "' needs a value"};
      // The next argument is taken whatever it looks like, so a value may begin with '-' or be
      // just "-".
      value = args[++i];
    }
    if (job.Has(o->Name)) throw OptionError{"option '" + std::string(o->Name) + "' given twice"};
    // The table's name is recorded, not the spelling typed, so the test for repeats and job.Has
    // work on one name for each option.
    job.Given.push_back(o->Name);
    given.emplace_back(o, value);
  }
  // Values are parsed only after the whole line has been read, so a Parse can ask job.Has about
  // options that come later on the line.
  for (const auto& [o, value] : given) o->Parse(value, job);
  // Unknown options and bad values have already thrown by here, even beside a request for help.
  if (job.Help || job.Version) return job;
  // This needs the parsed job to tell print from screen, and must come before the checks so that
  // they see the final DPI.
  if (!job.Has("--dpi")) job.Settings.Geo.Dpi = ForPrint(job) ? PrintDpi : ScreenDpi;

  if (job.Depth.Text && !positional.empty())
    throw OptionError{"give a depth image, a picture or a model, or --text, not both ('" + positional[0] + "')"};
  if (positional.empty() && !job.Depth.Text)
    throw OptionError{"'" + name + "' needs a depth image, .RLE picture or 3D model, or --text (see '" + name +
                      " --help')"};
  // Several INPUTs are the frames of an animation; the run checks that the
  // output can hold one.
  job.Inputs = positional;
  // Input is the first of Inputs, and stays empty with --text.
  if (!positional.empty()) job.Input = positional[0];
  // Saving the depth alone is a complete job, so a missing output is an error only without it.
  if (job.Output.empty() && job.Depth.SaveDepth.empty())
    throw OptionError{"'" + name +
                      "' needs an output file: -o FILE.png, .pgm, .ppm, .pdf, .ps or - (PNG on standard output), "
                      "or an animation: .gif, .webp, .webm, .mp4"};
  if (job.Output == "-" && job.Depth.SaveDepth == "-")
    throw OptionError{"the picture and --save-depth cannot both go to standard output"};
  // Checks run in the order the options were typed, for given options only; an empty string means
  // no objection.
  for (const auto& [o, value] : given)
    if (o->Check)
      if (std::string why = o->Check(job); !why.empty()) throw OptionError{why};
  return job;
}

std::string HelpText(const std::string& name) {
  std::string s = "Usage: " + name + " INPUT -o OUTPUT [OPTIONS]\n" +
                  "       " + name + " --text TEXT -o OUTPUT [OPTIONS]\n" +
                  "       " + name + " INPUT... -o ANIMATION [OPTIONS]\n" +
                  "Makes a single-image random-dot stereogram for print or screen from a depth picture,\n"
                  "words or a 3D model: symmetric pairs, hidden-surface removal, sized at a DPI.\n"
                  "INPUT is a grey-scale depth image (PNG 8 or 16 bits, PGM/PPM, JPEG; colour by\n"
                  "luminance; white is near; up to 16384 x 16384 pixels), a .RLE picture or a 3D\n"
                  "model (STL, OBJ, PLY, glTF, 3MF, OFF, ...; drawn at 1200 x 800 dots unless a\n"
                  "size is given); - reads a picture from standard input. OUTPUT is a .png (1 bit\n"
                  "a dot for black and white, with its resolution), a .pgm, a .ppm, - for PNG on\n"
                  "standard output, or a page to print: .pdf or .ps (the picture at its\n"
                  "resolution inside a half-inch margin).\n"
                  "An animation has one stereogram a frame: its frames are several INPUTs, a\n"
                  "pattern (depth%04d.png), an animated GIF or PNG, a video, or a model's turn\n"
                  "(--turntable); it is written as .gif, .png, .webp (all keep every dot), .webm\n"
                  "or .mp4 (lossy video), or numbered pictures (frames/f%04d.png).\n";
  for (const Option& o : Options()) {
    // A heading is printed before the option that carries it, so the table's order decides which
    // options stand under it.
    if (o.Section) s += std::string("\n") + o.Section + ":\n";
    std::string label = "  " + OptionLabel(o);
    std::string help = o.Help;
    bool first = true;
    // The <= lets an empty help text still print its label on one line. The last line ends at
    // help.size(), which puts start one past it and stops the loop.
    for (std::size_t start = 0; start <= help.size();) {
      const std::size_t end = std::min(help.find('\n', start), help.size());
      const std::string line = help.substr(start, end - start);
      // Strictly shorter keeps at least one space between label and help: a label of 15
      // characters, indent included, gets 7 spaces, while one of 22 or more stands on a line of
      // its own with the help below it.
      if (first && static_cast<int>(label.size()) < HelpColumn) {
        s += label + std::string(static_cast<std::size_t>(HelpColumn - static_cast<int>(label.size())), ' ') + line + "\n";
      } else {
        if (first) s += label + "\n";
        s += std::string(HelpColumn, ' ') + line + "\n";
      }
      first = false;
      start = end + 1;
    }
  }
  s += "\nThe depth image is fitted into the picture, centred; the rest lies far back.\n"
       "On a .pdf or .ps page, --paper is the sheet and the picture fills it inside\n"
       "the margin; otherwise the page is the picture's size plus the margin.\n"
       "A picture sized in dots is for a screen at 96 DPI (it fuses at 100 % zoom);\n"
       "paper, sizes in in, cm or mm and pages are for print at 300 DPI.\n"
       "\nExit status: 0 done, 1 the .RLE picture is not valid, 2 any other error;\n"
       "a failed write leaves no file behind. See parallaxor-stereogram(1).\n";
  return s;
}

}  // namespace px::stereogram_tool
