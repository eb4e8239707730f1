/*
 * Runs one rlekit command from its argument list and returns the exit status. RunRlekit finds the
 * command in CommandOptions, ParseOptions sorts the arguments into values, flags and files, and
 * one function per command checks them and does the work. Errors travel as UsageError or Failure
 * and are turned into a message and a status in RunRlekit, except that check handles a Failure per
 * file so that the rest are still looked at. Pictures are read in two ways: the tool's own decoder
 * explains what is wrong, while the Program functions give the viewer's result.
 */
#include "rlekit/cli.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>

#include "rlekit/image_io.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "rlekit/program_runs.h"
#include "rle/rle_decode.h"
#include "rlekit/rle_encode.h"
#include "parallaxor-stereogram/stereogram_run.h"

#ifndef PX_RLEKIT_VERSION
// Used only when the build does not define a version itself.
#define PX_RLEKIT_VERSION "1.0"
#endif

namespace px::rlekit {
namespace fs = std::filesystem;
namespace {

constexpr const char* Usage =
    "Usage: rlekit COMMAND [OPTIONS] FILE...\n"
    "Make, check and convert .RLE depth pictures of the Parallaxor stereogram viewer.\n"
    "\n"
    "Commands:\n"
    "  encode IMAGE -o OUT.RLE [--title TEXT] [--hrepeat H] [--vrepeat V]\n"
    "                      turn a grey-scale depth image (PNG, PGM, JPEG) into a .RLE picture\n"
    "  check FILE...       say for each file whether it is a valid .RLE picture\n"
    "  info FILE           title, repeat factors, lines, tokens and checksum of a picture\n"
    "  decode FILE -o DEPTH.png\n"
    "                      the depth samples as an 8-bit grey PNG, one row per hand-over\n"
    "  ps FILE [-o OUT.ps] [--density N] [--invert]\n"
    "                      the PostScript page the viewer prints for the picture\n"
    "  png FILE --view whiteblack|redgreen|redblue [--density N] [--invert] [-o OUT.png]\n"
    "                      the viewer's 640 x 480 screen at the end of the view\n"
    "  stereogram INPUT -o OUT.png [--paper a4] [--dpi N] [--seed N] ...\n"
    "                      a random-dot stereogram for print from a depth image or picture\n"
    "\n"
    "Options:\n"
    "  -h, --help          show this help (rlekit COMMAND --help for one command)\n"
    "  --version           show the version\n"
    "\n"
    "Exit status: 0 success, 1 a file is not a valid .RLE picture, 2 usage or file error.\n";

// RunRlekit looks texts up here with at(), which throws for a missing key, so every command in
// CommandOptions needs an entry. The stereogram command has none because it is handed on before
// the lookup.
const std::map<std::string, std::string> CommandHelp = {
    {"encode",
     "Usage: rlekit encode IMAGE -o OUT.RLE [--title TEXT] [--hrepeat H] [--vrepeat V]\n"
     "Turns a grey-scale depth image into a .RLE picture: white is near, black far.\n"
     "IMAGE is a PNG (8 or 16 bits; colour is turned into luminance, transparent parts\n"
     "lie far back), a PGM (P2 or P5, 8 or 16 bits) or a JPEG. The picture is square:\n"
     "an image of another shape keeps it, in the middle, with the far plane around\n"
     "(an image of 512 / n x 512 pixels, as decode writes it, fills the picture).\n"
     "\n"
     "  -o, --output FILE   the .RLE file to write (required)\n"
     "  --title TEXT        the picture's title (default: the image's file name);\n"
     "                      1..255 bytes, none below 32 (the first not below 14)\n"
     "  --hrepeat H         each sample covers H entries of the 512 a line holds:\n"
     "                      1, 2, 4, ..., 128 (default: from the image's longer side)\n"
     "  --vrepeat V         each line is shown V times, 512 / V lines in all:\n"
     "                      1, 2, 4, ..., 128 (default: from the image's longer side)\n"},
    {"check",
     "Usage: rlekit check FILE...\n"
     "Prints one line per file: \"valid\" or the reason it is not, as the viewer\n"
     "judges it. A file the viewer accepts but that breaks the format's rules (a\n"
     "reference before the first run, a body cut short) is \"valid, with a warning\".\n"
     "Exit status 0 when all are valid (warnings included), 1 when the viewer\n"
     "refuses one, 2 when one cannot be read.\n"},
    {"info",
     "Usage: rlekit info FILE\n"
     "Prints the title, the repeat factors, lines and hand-overs, the tokens (literal\n"
     "and reference), the checksum and whether the PostScript page fits the picture.\n"},
    {"decode",
     "Usage: rlekit decode FILE -o DEPTH.png\n"
     "Writes the depth samples as an 8-bit grey PNG: 512 / H pixels a row (one per\n"
     "sample), one row per hand-over; depth 63 is white.\n"
     "\n"
     "  -o, --output FILE   the PNG file to write (required)\n"},
    {"ps",
     "Usage: rlekit ps FILE [-o OUT.ps] [--density N] [--invert]\n"
     "Writes the PostScript page that the viewer's \"Generate PostScript file\" command\n"
     "writes for the picture as the first of a run.\n"
     "\n"
     "  -o, --output FILE   where to write it (default: beside FILE under its own\n"
     "                      name with the extension .ps, e.g. SPHERE.ps)\n"
     "  --density N         dot density, a multiple of 5 from 5 to 255 (default 125)\n"
     "  --invert            inverted depth\n"},
    {"png",
     "Usage: rlekit png FILE --view whiteblack|redgreen|redblue [--density N] [--invert]\n"
     "                  [-o OUT.png]\n"
     "Writes the viewer's 640 x 480 screen at the end of a view of the picture (as the\n"
     "first of a run) as a 16-colour palette PNG, palette index = VGA colour number.\n"
     "\n"
     "  --view KIND         whiteblack, redgreen or redblue (required)\n"
     "  -o, --output FILE   where to write it (default: beside FILE, NAME.KIND.png)\n"
     "  --density N         dot density, a multiple of 5 from 5 to 255 (default 125)\n"
     "  --invert            inverted depth\n"},
};

// A mistake in the arguments; RunRlekit reports it with ExitError. It does not derive from
// std::exception, so it needs its own handler there.
struct UsageError {
  std::string Message;
};

// An error met while working, with the exit status it should lead to: ExitInvalid for a picture
// the viewer refuses, ExitError for files that cannot be read or written.
struct Failure {
  int Status;
  std::string Message;
};

// Options of one command: names that take a value, names that do not.
struct OptionSpec {
  // Both sets hold the long names with their dashes, because ParseOptions looks options up after
  // Canonical has replaced the short form.
  std::set<std::string> WithValue;
  std::set<std::string> Flags;
};

struct Parsed {
  // Keyed by the long name. A missing key means the option was not given, which the commands tell
  // apart from an empty value.
  std::map<std::string, std::string> Values;
  std::set<std::string> Flags;
  std::vector<std::string> Positional;
  // Set instead of acting at once, so the remaining arguments are still parsed and a wrong option
  // is reported even beside --help.
  bool Help = false;
};

// Maps the two short options to their long names, so that "-o a --output b" counts as the same
// option given twice.
std::string Canonical(const std::string& name) {
  if (name == "-o") return "--output";
  if (name == "-h") return "--help";
  return name;
}

// Walks the arguments once from left to right. It checks names, missing values and repeated values
// against the command's OptionSpec; whether a value makes sense and how many files there are is
// left to the command.
Parsed ParseOptions(const std::string& command, const std::vector<std::string>& args, const OptionSpec& allowed) {
  Parsed p;
  bool onlyPositional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is shorter than two characters and so counts as a file name, not an option. After
    // "--" everything is a file name, even if it starts with a dash.
    if (onlyPositional || a.size() < 2 || a[0] != '-') {
      p.Positional.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyPositional = true;
      continue;
    }
    std::string name = a;
    std::string value;
    bool hasValue = false;
    // Only long options are split at the first equals sign: "--title=a=b" gives the value "a=b",
    // while "-o=x" stays whole and is refused as unknown.
    if (const std::size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      hasValue = true;
    }
    name = Canonical(name);
    if (name == "--help") {
      p.Help = true;
      continue;
    }
    if (allowed.WithValue.count(name)) {
      if (!hasValue) {
        if (i + 1 >= args.size()) throw UsageError{"option '" + name + "' needs a value"};
        // The next argument is taken whatever it looks like, so "-o -" works and a title may start
        // with a dash. Moving i on keeps it from being read again as a file or an option.
        value = args[++i];
      }
      if (p.Values.count(name)) throw UsageError{"option '" + name + "' given twice"};
      p.Values[name] = value;
    } else if (allowed.Flags.count(name) && !hasValue) {
      // Repeating a flag changes nothing. One written with a value, such as "--invert=yes", does
      // not reach this branch and is reported as unknown.
      p.Flags.insert(name);
    } else {
      throw UsageError{"unknown option '" + a + "' for '" + command + "' (see 'rlekit " + command + " --help')"};
    }
  }
  return p;
}

int ParseInt(const std::string& option, const std::string& text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // At most six digits, so 999999 is the largest number and stoi cannot overflow. Signs and blanks
  // are refused because they are not digits.
  if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), digit))
    throw UsageError{"option '" + option + "' needs a whole number, not '" + text + "'"};
  return std::stoi(text);
}

PictureSettings ParseSettings(const Parsed& p) {
  // Without --density the value that PictureSettings starts with stays.
  PictureSettings s;
  if (auto it = p.Values.find("--density"); it != p.Values.end()) {
    const int n = ParseInt("--density", it->second);
    // 120 and 125 pass, 127 does not. The upper bound of 255 also makes the cast to uint8_t below
    // lossless.
    if (n < 5 || n > 255 || n % 5 != 0)
      throw UsageError{"density " + it->second + " is not a multiple of 5 from 5 to 255"};
    s.Density = static_cast<uint8_t>(n);
  }
  s.InvertDepth = p.Flags.count("--invert") > 0;
  return s;
}

int ParseRepeat(const Parsed& p, const std::string& option) {
  auto it = p.Values.find(option);
  // 0 stands for "not given", and Encode then picks a factor from the image's size. A 0 typed by
  // the user cannot be mistaken for it, since the message below limits the factors to 1 and its
  // doublings up to 128.
  if (it == p.Values.end()) return 0;
  const int n = ParseInt(option, it->second);
  if (!IsRepeatFactor(n)) throw UsageError{option + " " + it->second + " is not one of 1, 2, 4, 8, 16, 32, 64, 128"};
  return n;
}

void NeedPositional(const std::string& command, const Parsed& p, std::size_t count, bool orMore = false) {
  // Checks the number of files, so that a command can index Positional afterwards. With orMore
  // set, count is only a minimum.
  if (p.Positional.size() < count)
    throw UsageError{"'" + command + "' needs " + (count == 1 ? "a file" : "files") + " (see 'rlekit " + command +
                     " --help')"};
  if (!orMore && p.Positional.size() > count)
    throw UsageError{"'" + command + "' takes one file, not '" + p.Positional[count] + "' as well"};
}

std::string NeedOutput(const std::string& command, const Parsed& p) {
  auto it = p.Values.find("--output");
  // An empty value, as in "--output=", is treated like a missing one.
  if (it == p.Values.end() || it->second.empty())
    throw UsageError{"'" + command + "' needs an output file: -o FILE"};
  return it->second;
}

// The fallback is a callable, so a default name is worked out only when --output was not given.
template <typename Fallback>
std::string OptionalOutput(const Parsed& p, Fallback fallback) {
  auto it = p.Values.find("--output");
  return it == p.Values.end() ? fallback() : it->second;
}

// An output that would replace its own input loses the input: refuse it.
void RefuseOverwritingInput(const std::string& input, const std::string& output) {
  std::error_code ec;
  // equivalent compares the files themselves and not the spelling of their names, so another path
  // or a link to the input is caught too. The forms taking an error code do not throw; an output
  // that does not exist yet passes.
  if (fs::exists(output, ec) && fs::equivalent(input, output, ec))
    throw UsageError{"the output '" + output + "' is the input file itself"};
}

// Reads and decodes a .RLE file as a stream, failing with status 2 when it
// cannot be read.
rle::DecodedRle LoadRle(const std::string& path) {
  rle::DecodedRle d;
  std::string error;
  // Only a file that cannot be read fails here. Damage inside the picture is returned in the
  // result, for Reasons to describe.
  if (!rle::DecodeRleFile(path, d, error)) throw Failure{ExitError, error};
  return d;
}

std::string Reasons(const rle::DecodedRle& d) {
  // Joins the checksum error and the decoder's faults with semicolons. An empty result means that
  // the decoder found nothing wrong, which Check relies on for its verdict.
  std::string s;
  if (!d.Checksum.Valid()) s = "checksum error";
  for (const std::string& f : d.Faults) s += (s.empty() ? "" : "; ") + f;
  return s;
}

// Turns the outcome of a Program function into a Failure with the right status: 1 for a picture
// that is not valid, 2 for the rest. Call it before using what that function filled in.
void RequireDone(const std::string& path, const RunOutcome& o) {
  if (o.Ok()) return;
  if (o.What == RunOutcome::Kind::Invalid) {
    // The program only says "checksum" or "format"; the tool's decoder can
    // tell what is wrong.
    std::string why = Reasons(LoadRle(path));
    // The two decoders can disagree, so the viewer's shorter message is used when the tool's
    // decoder found nothing.
    if (why.empty()) why = o.Message;
    throw Failure{ExitInvalid, "'" + path + "' is not a valid .RLE picture: " + why};
  }
  // Every message names its file: the output's already do.
  if (o.Message.rfind("cannot ", 0) == 0) throw Failure{ExitError, o.Message};
  throw Failure{ExitError, "cannot read '" + path + "': " + o.Message};
}

// Fails with status 2 unless the file is a regular file that can be opened
// for reading.
void RequireReadable(const std::string& path) {
  std::string error;
  // The descriptor is opened only as a test and is closed again at once; the picture is read later
  // by the Program functions.
  const int fd = files::OpenInput(path, error);
  if (fd < 0) throw Failure{ExitError, error};
  ::close(fd);
}

// --- encode --------------------------------------------------------------------

// The repeat factor whose sample count does not exceed the image's size,
// so no detail is invented: the smallest power of two with 512 / n <= size.
int RepeatFor(int size) {
  // An image 300 pixels long gives 2, as 512 samples are too many and 256 fit. Below 4 pixels the
  // factor stops at 128, the largest allowed, although that still makes 4 samples.
  int n = 1;
  while (n < 128 && 512 / n > size) n *= 2;
  return n;
}

std::string DefaultTitle(const std::string& imagePath) {
  std::string t = fs::path(imagePath).stem().string();
  // A file name can break the rules for titles, for instance by its length. A made-up title is
  // then used, whereas Encode reports a bad title given by the user as an error.
  if (!TitleProblem(t).empty()) t = "Depth picture";
  return t;
}

int Encode(const Parsed& p, std::ostream& out) {
  // Arguments are checked first, then the image is read, fitted to the grid, encoded, decoded
  // again for comparison and at last written. An error before that last step leaves an existing
  // target as it was.
  NeedPositional("encode", p, 1);
  const std::string image = p.Positional[0];
  const std::string target = NeedOutput("encode", p);
  const auto titleIt = p.Values.find("--title");
  const std::string title = titleIt != p.Values.end() ? titleIt->second : DefaultTitle(image);
  if (std::string why = TitleProblem(title); !why.empty()) throw UsageError{why};
  RefuseOverwritingInput(image, target);
  int h = ParseRepeat(p, "--hrepeat");
  int v = ParseRepeat(p, "--vrepeat");

  image::GreyImage grey;
  std::string error;
  if (!image::ReadGreyImage(image, grey, error)) throw Failure{ExitError, error};
  // The defaults as if the image's longer side spanned the picture, so the
  // shorter side is not sampled finer than the image holds.
  const int longer = std::max(grey.Width, grey.Height);
  // Only a factor that was not given is filled in, so H and V can differ.
  if (h == 0) h = RepeatFor(longer);
  if (v == 0) v = RepeatFor(longer);
  DepthGrid grid;
  // With H 2 and V 4 the grid is 256 samples wide and 128 lines high. Both divisions are exact, as
  // the factors are powers of two up to 128.
  grid.Width = 512 / h;
  grid.Height = 512 / v;
  // The box is the part of the grid the image covers while keeping its shape; DepthInBox fills the
  // whole grid from it.
  const GridBox box = FitImage(grey.Width, grey.Height, h, v);
  grid.Depth = DepthInBox(grey, grid.Width, grid.Height, box);

  EncodeResult result;
  if (!EncodeRle(grid, title, h, v, result, error)) throw Failure{ExitError, "cannot encode '" + image + "': " + error};

  // The file must read back as the same picture before it is written.
  const rle::DecodedRle back = rle::DecodeRle(result.Bytes);
  // The number of lines is compared here first, so the loops below cannot read past the end of the
  // grid.
  bool same = back.WellFormed() && back.Checksum.Valid() && back.HandOvers == 512 &&
              back.Lines.size() == static_cast<std::size_t>(grid.Height);
  // A decoded line holds 512 entries, so entry x belongs to sample x / h: with H 2, entries 510
  // and 511 must both equal sample 255. The loops stop at the first difference.
  for (std::size_t y = 0; same && y < back.Lines.size(); ++y)
    for (int x = 0; same && x < 512; ++x)
      same = back.Lines[y][x] == grid.Depth[y * grid.Width + x / h];
  if (!same) throw Failure{ExitError, "internal error: the encoded file does not read back as the picture"};

  if (!files::WriteOutput(target, result.Bytes, error)) throw Failure{ExitError, error};
  // The picture itself went to standard output, so no summary follows.
  if (files::IsStandardOutput(target)) return ExitOk;
  out << target << ": " << grid.Width << " x " << grid.Height << " samples (H " << h << ", V " << v << "), "
      << result.LiteralTokens << " literal and " << result.ReferenceTokens << " reference tokens, "
      << result.Bytes.size() << " bytes";
  if (!result.Adjustment.empty()) out << " (for the checksum: " << result.Adjustment << ")";
  out << "\n";
  // Explains the margins when the image does not fill the grid, which happens when its shape
  // differs from the picture's.
  if (!box.Whole(grid.Width, grid.Height))
    out << target << ": the " << grey.Width << " x " << grey.Height << " image keeps its shape: " << box.Width
        << " x " << box.Height << " samples in the middle, the far plane around it\n";
  return ExitOk;
}

// --- check, info ---------------------------------------------------------------

int Check(const Parsed& p, std::ostream& out, std::ostream& err) {
  // Here one file is the minimum and more are allowed.
  NeedPositional("check", p, 1, true);
  int status = ExitOk;
  for (const std::string& path : p.Positional) {
    // The try block lies inside the loop, so a file that cannot be read is reported and the next
    // one is still checked.
    try {
      // The viewer's own check and decoding give the verdict; what only
      // the tool's stricter decoder finds is a warning.
      const rle::DecodedRle d = LoadRle(path);
      const std::string found = Reasons(d);
      const RunOutcome o = ProgramCheck(path);
      if (o.What == RunOutcome::Kind::Failed) throw Failure{ExitError, "cannot read '" + path + "': " + o.Message};
      if (o.What == RunOutcome::Kind::Invalid) {
        // The tool's reasons are preferred as they say more; the viewer's message fills in when
        // there are none.
        out << path << ": invalid: " << (found.empty() ? o.Message : found) << "\n";
        // The maximum keeps the worst status: an invalid file after an unreadable one leaves it at
        // 2.
        status = std::max(status, ExitInvalid);
      } else if (!found.empty()) {
        out << path << ": valid, with a warning (the viewer shows and prints it all the same): " << found << "\n";
      } else {
        out << path << ": valid\n";
      }
    } catch (const Failure& f) {
      err << "rlekit: " << f.Message << "\n";
      status = ExitError;
    }
  }
  return status;
}

std::string Printable(const std::string& title) {
  std::string s;
  for (unsigned char c : title) {
    // Bytes outside printable ASCII are written as a backslash, x and two hex digits, so a title
    // from a file cannot send control codes to the terminal. Byte 233 becomes E9 after the x: 233
    // >> 4 is 14 and 233 & 15 is 9.
    if (c >= 32 && c < 127) {
      s.push_back(static_cast<char>(c));
    } else {
      static const char hex[] = "0123456789ABCDEF";
      s += "\\x";
      s.push_back(hex[c >> 4]);
      s.push_back(hex[c & 15]);
    }
  }
  return s;
}

int Info(const Parsed& p, std::ostream& out) {
  // Prints as much as the decoder could find out, even for a damaged picture, and puts the verdict
  // into the exit status. It does not ask the viewer's code as check does, so the status follows
  // the tool's decoder alone.
  NeedPositional("info", p, 1);
  const std::string path = p.Positional[0];
  const rle::DecodedRle d = LoadRle(path);
  out << "File:        " << path << "\n";
  // The title is also shown when the header breaks off after it, as long as some of it was read.
  if (d.HeaderComplete || !d.Title.empty()) out << "Title:       " << Printable(d.Title) << "\n";
  if (d.HeaderComplete) {
    out << "H repeat:    " << d.HRepeat;
    // The factor comes from the file and may be anything. Testing it first avoids a division by
    // zero and leaves out a sample count that would not be whole.
    if (d.HRepeat > 0 && 512 % d.HRepeat == 0) out << " (" << 512 / d.HRepeat << " samples a line)";
    out << "\nV repeat:    " << d.VRepeat << "\n";
    out << "Lines:       " << d.LineCount << "\n";
    out << "Hand-overs:  " << d.HandOvers << "\n";
    out << "Tokens:      " << d.Tokens() << " (" << d.LiteralTokens << " literal, " << d.ReferenceTokens
        << " reference)\n";
  }
  out << "Checksum:    ";
  // Without a counted byte there is nothing to compare, so this case comes before the question
  // whether the sum is right.
  if (!d.Checksum.HasCountedByte)
    out << "missing\n";
  else if (d.Checksum.Valid())
    out << "valid (value " << d.Checksum.LastValue << ")\n";
  else
    out << "error (last value " << d.Checksum.LastValue << ", the others need " << d.Checksum.Expected << ")\n";
  // The number of hand-overs says something about the page only when the whole body could be
  // decoded.
  if (d.HeaderComplete && d.WellFormed())
    out << "PostScript:  " << (d.HandOvers == 512 ? "the page fits exactly (512 hand-overs)"
                                                  : "the page does not fit (" + std::to_string(d.HandOvers) +
                                                        " hand-overs, the page holds 512)")
        << "\n";
  for (const std::string& f : d.Faults) out << "Fault:       " << f << "\n";
  for (const std::string& n : d.Notes) out << "Note:        " << n << "\n";
  return d.WellFormed() && d.Checksum.Valid() ? ExitOk : ExitInvalid;
}

// --- decode, ps, png -----------------------------------------------------------

int Decode(const Parsed& p, std::ostream& out) {
  NeedPositional("decode", p, 1);
  const std::string path = p.Positional[0];
  const std::string target = NeedOutput("decode", p);
  RefuseOverwritingInput(path, target);
  const rle::DecodedRle d = LoadRle(path);
  // The rows come from the viewer's code, while the repeat factor is taken from the tool's
  // decoder. RequireDone stands before the division below, so a picture the viewer refuses ends
  // here.
  std::vector<rle::DepthRow> rows;
  RequireDone(path, ProgramDepthRows(path, rows));
  // Each sample fills HRepeat entries of a row, and the first of them is enough. With H 4 the
  // image is 128 pixels wide and pixel 5 reads entry 20.
  const int width = 512 / d.HRepeat;
  const int height = static_cast<int>(rows.size());
  std::vector<uint8_t> grey(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) grey[static_cast<std::size_t>(y) * width + x] = DepthToGrey(rows[y][x * d.HRepeat]);
  std::string error;
  if (!WriteGreyPng(target, width, height, grey, error)) throw Failure{ExitError, error};
  if (!files::IsStandardOutput(target)) out << target << ": " << width << " x " << height << " depth samples\n";
  return ExitOk;
}

// Writes the page through ProgramPostScript, which gets the target's name and does the writing
// itself. Options are checked before the picture is opened, and the target is compared with the
// input before anything is written.
int PostScript(const Parsed& p, std::ostream& out) {
  NeedPositional("ps", p, 1);
  const std::string path = p.Positional[0];
  const PictureSettings settings = ParseSettings(p);
  // The page is what the program prints: its own checks decide.
  RequireReadable(path);
  const std::string target = OptionalOutput(p, [&] { return DefaultPostScriptPath(path); });
  RefuseOverwritingInput(path, target);
  // The name beside the picture is the tool's: a link planted under it is
  // replaced, never followed.
  const bool given = p.Values.count("--output") != 0;
  RequireDone(path, ProgramPostScript(path, settings, target,
                                      given ? files::OutputName::Given : files::OutputName::MadeUp));
  if (!files::IsStandardOutput(target)) out << target << "\n";
  return ExitOk;
}

// Draws the view into a framebuffer in memory and writes the PNG only after that has succeeded, so
// a refused picture leaves no output behind.
int Png(const Parsed& p, std::ostream& out) {
  NeedPositional("png", p, 1);
  const std::string path = p.Positional[0];
  const auto viewIt = p.Values.find("--view");
  if (viewIt == p.Values.end()) throw UsageError{"'png' needs --view whiteblack, redgreen or redblue"};
  const std::string& viewName = viewIt->second;
  ViewKind view;
  if (viewName == "whiteblack")
    view = ViewKind::WhiteBlack;
  else if (viewName == "redgreen")
    view = ViewKind::RedGreen;
  else if (viewName == "redblue")
    view = ViewKind::RedBlue;
  else
    throw UsageError{"unknown view '" + viewName + "': use whiteblack, redgreen or redblue"};
  const PictureSettings settings = ParseSettings(p);
  RequireReadable(path);
  const fs::path source(path);
  // The view's name is part of the default, so the three views of one picture do not replace each
  // other: SPHERE.RLE with redblue becomes SPHERE.redblue.png in the same directory.
  const std::string target = OptionalOutput(
      p, [&] { return (source.parent_path() / (source.stem().string() + "." + viewName + ".png")).string(); });
  RefuseOverwritingInput(path, target);
  auto screen = std::make_unique<Graphics::Framebuffer>();
  RequireDone(path, ProgramView(path, view, settings, *screen));
  std::string error;
  // Tells a name chosen by the user from the default one made up above, as PostScript does.
  const bool given = p.Values.count("--output") != 0;
  if (!WriteScreenPng(target, *screen, error, given ? files::OutputName::Given : files::OutputName::MadeUp))
    throw Failure{ExitError, error};
  if (!files::IsStandardOutput(target)) out << target << "\n";
  return ExitOk;
}

// The options of each command and also the list of known commands. A new one needs an entry here,
// a text in CommandHelp and a branch in RunRlekit; without that branch it would run Png.
const std::map<std::string, OptionSpec> CommandOptions = {
    {"encode", {{"--output", "--title", "--hrepeat", "--vrepeat"}, {}}},
    {"check", {{}, {}}},
    {"info", {{}, {}}},
    {"decode", {{"--output"}, {}}},
    {"ps", {{"--output", "--density"}, {"--invert"}}},
    {"png", {{"--output", "--density", "--view"}, {"--invert"}}},
};

}  // namespace

// Answers help, version and stereogram directly, then parses and runs the other commands inside
// one try block that turns errors into a message and a status.
int RunRlekit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // With no arguments the usage goes to the error stream with status 2, while a request for help
  // prints it to the normal output with status 0.
  if (args.empty()) {
    err << Usage;
    return ExitError;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << Usage;
    return ExitOk;
  }
  if (command == "--version") {
    out << "rlekit (Parallaxor) " << PX_RLEKIT_VERSION << "\n";
    return ExitOk;
  }
  // The generator's own command, under its old name here.
  if (command == "stereogram")
    return stereogram_tool::RunStereogramCommand(std::vector<std::string>(args.begin() + 1, args.end()), out, err,
                                                 "rlekit stereogram");
  const auto known = CommandOptions.find(command);
  if (known == CommandOptions.end()) {
    err << "rlekit: unknown command '" << command << "' (see 'rlekit --help')\n";
    return ExitError;
  }
  try {
    const Parsed p = ParseOptions(command, std::vector<std::string>(args.begin() + 1, args.end()), known->second);
    // Tested before the command runs, so help needs no file or output name.
    if (p.Help) {
      out << CommandHelp.at(command);
      return ExitOk;
    }
    if (command == "encode") return Encode(p, out);
    if (command == "check") return Check(p, out, err);
    if (command == "info") return Info(p, out);
    if (command == "decode") return Decode(p, out);
    if (command == "ps") return PostScript(p, out);
    // Png is the last command left, as names not in CommandOptions were turned away above.
    return Png(p, out);
  } catch (const UsageError& e) {
    err << "rlekit: " << e.Message << "\n";
    return ExitError;
  } catch (const Failure& f) {
    err << "rlekit: " << f.Message << "\n";
    // The one handler that passes on a status of its own, since a Failure can mean 1 or 2.
    return f.Status;
  } catch (const std::exception& e) {
    // Catches errors thrown by the standard library, such as running out of memory, so that they
    // also end in a message and a status.
    err << "rlekit: " << e.what() << "\n";
    return ExitError;
  }
}

}  // namespace px::rlekit
