/*
 * Turns a stereogram command into a picture or a printable page and an exit status. The request
 * parsed from the options goes to Run, which loads the depth as a DepthMap, settles size, dots and
 * seed in one settings object, and picks an encoder from the raster those settings give. The
 * renderer then drives that encoder into a ByteSink over a file or standard output. Helpers report
 * trouble by throwing, and the entry point at the end turns this into a message and a status. The
 * depth must be loaded before the size is settled, because its dimensions are the default size.
 */
#include "rlekit/stereogram_command.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <random>
#include <thread>

#include "rlekit/cli.h"
#include "rlekit/image_io.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "rlekit/program_runs.h"
#include "rle/rle_decode.h"
#include "rlekit/stereogram_options.h"
#include "rlekit/stereogram_pages.h"
#include "image_input/texture_input.h"
#include "stereo/stereogram.h"

namespace px::rlekit {
namespace fs = std::filesystem;

std::set<std::string> StereogramValueOptions() {
  return {"--output",  "--size", "--paper",   "--dpi",  "--eye",     "--depth",      "--density",
          "--seed",    "--threads", "--title", "--dots", "--texture", "--oversample", "--anaglyph"};
}

std::set<std::string> StereogramFlags() {
  return {"--nearest", "--no-hidden-surface", "--cross", "--invert", "--quiet", "--guides"};
}

// One string literal with static storage, so the caller must not free it. Defaults and exit
// statuses are written out by hand here, so a change to either in the code has to be repeated in
// this text.
const char* StereogramHelp() {
  return "Usage: rlekit stereogram INPUT -o OUTPUT [OPTIONS]\n"
         "Makes a single-image random-dot stereogram for print from a depth picture:\n"
         "symmetric pairs, hidden-surface removal, sized at a DPI.\n"
         "INPUT is a grey-scale depth image (PNG 8 or 16 bits, PGM/PPM, JPEG; colour by\n"
         "luminance; white is near) or a .RLE picture. OUTPUT is a .png (1 bit a dot\n"
         "for black and white, with its resolution), a .pgm, a .ppm, - for PNG on\n"
         "standard output, or a page to print: .pdf or .ps (the picture at its\n"
         "resolution inside a half-inch margin).\n"
         "\n"
         "Size (default: the depth image's own size in dots):\n"
         "  --size WxH          in dots (2480x3508) or on paper (8x10in, 20x25cm, 200x250mm)\n"
         "  --paper NAME        a0, a1, a2, a3, a4, a5, letter or legal; NAME,landscape turns it\n"
         "  --dpi N             dots per inch, 1 to 10000 (default 300)\n"
         "  --nearest           scale the depth with crisp steps (default: bilinear)\n"
         "The depth image is fitted into the picture, centred; the rest lies far back.\n"
         "On a .pdf or .ps page, --paper is the sheet and the picture fills it inside\n"
         "the margin; otherwise the page is the picture's size plus the margin.\n"
         "\n"
         "Page (.pdf, .ps):\n"
         "  --title TEXT        a caption line under the picture\n"
         "\n"
         "Geometry:\n"
         "  --eye LENGTH        distance between the eyes (default 2.5in; in, cm or mm)\n"
         "  --depth MU          depth of the near plane, between 0 and 1 (default 1/3)\n"
         "  --invert            white is far, black near\n"
         "  --cross             for cross-eyed viewing\n"
         "  --no-hidden-surface keep points that one eye cannot see (to compare)\n"
         "\n"
         "Dots:\n"
         "  --density N         white dots of 256, 1 to 255 (default 125, as in the viewer)\n"
         "  --dots KIND         bw (default), grey:N (N grey levels), colours:N, or\n"
         "                      hex colours: ff0000,00ff00,0000ff\n"
         "  --texture FILE      a PNG or JPEG tiled over the picture instead of dots\n"
         "  --oversample N      rows built N times wider (1 to 8) and filtered down:\n"
         "                      finer depth steps (black and white dots turn grey)\n"
         "  --seed N            the same picture, byte for byte, on every run\n"
         "\n"
         "Extras:\n"
         "  --anaglyph GLASSES  a random-dot anaglyph for red-cyan, red-green or red-blue\n"
         "                      glasses (red over the left eye) instead\n"
         "  --guides            two marks above the picture, one far-plane separation\n"
         "                      apart, to find the eye position by (in the margin of a\n"
         "                      page, in a strip above an image)\n"
         "\n"
         "Running:\n"
         "  --threads N         threads to build rows (default: all cores)\n"
         "  --quiet             no progress bar and no summary line\n"
         "  -o, --output FILE   the picture to write (required)\n"
         "\n"
         "Exit status: 0 done, 1 the .RLE picture is not valid, 2 any other error;\n"
         "a failed write leaves no file behind.\n";
}

namespace {

// Thrown by the helpers below and caught in Stereogram, which prints Message after its own prefix
// and returns Status. Message therefore carries neither prefix nor line end.
struct Failure {
  int Status;
  std::string Message;
};

bool IsRlePath(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold in a non-ASCII name. A file called just ".rle" has no extension by
  // std::filesystem's rules and so counts as an image.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".rle";
}

// The depth rows of a .RLE picture as the program's reader hands them over,
// 0..63 scaled to 0..1.
stereo::DepthMap LoadRleDepth(const std::string& path) {
  rle::DecodedRle d;
  std::string error;
  // The file is read twice: this pass gathers all faults for one message, and ProgramDepthRows
  // below supplies the rows. A file that cannot be decoded at all exits as a general error, one
  // with faults as invalid.
  if (!rle::DecodeRleFile(path, d, error)) throw Failure{ExitError, error};
  if (!d.Checksum.Valid() || !d.WellFormed()) {
    // The checksum comes first and the separator only between parts, so a bad checksum with faults
    // a and b reads "checksum error; a; b".
    std::string why = d.Checksum.Valid() ? "" : "checksum error";
    for (const std::string& f : d.Faults) why += (why.empty() ? "" : "; ") + f;
    throw Failure{ExitInvalid, "'" + path + "' is not a valid .RLE picture: " + why};
  }
  std::vector<rle::DepthRow> rows;
  const RunOutcome o = ProgramDepthRows(path, rows);
  if (!o.Ok())
    throw Failure{o.What == RunOutcome::Kind::Invalid ? ExitInvalid : ExitError,
                  o.What == RunOutcome::Kind::Invalid ? "'" + path + "' is not a valid .RLE picture: " + o.Message
                                                      : o.Message};
  // Without this check the map would have a height of 0.
  if (rows.empty()) throw Failure{ExitInvalid, "'" + path + "' holds no depth lines"};
  stereo::DepthMap map;
  map.Width = static_cast<int>(rle::DepthRow().size());
  map.Height = static_cast<int>(rows.size());
  // The cast applies to Width before the multiplication, so the product is formed in size_t and
  // not in int.
  map.Z.reserve(static_cast<std::size_t>(map.Width) * map.Height);
  for (const rle::DepthRow& row : rows)
    for (uint8_t v : row) map.Z.push_back(static_cast<float>(v) / 63.0f);
  return map;
}

stereo::DepthMap LoadDepth(const std::string& path) {
  std::error_code ec;
  // Tested before the extension, so a directory named x.rle gets this message too. With the
  // error_code overload a missing path gives false instead of an exception and goes on to the
  // readers below.
  if (fs::is_directory(path, ec)) throw Failure{ExitError, "cannot read '" + path + "': it is a directory"};
  if (IsRlePath(path)) return LoadRleDepth(path);
  image::GreyImage grey;
  std::string error;
  if (!image::ReadGreyImage(path, grey, error)) throw Failure{ExitError, error};
  stereo::DepthMap map;
  map.Width = grey.Width;
  map.Height = grey.Height;
  map.Z = std::move(grey.Level);
  return map;
}

// The picture goes to a file that appears only when complete.
class FileSink : public stereo::ByteSink {
 public:
  explicit FileSink(files::OutputFile& file) : File_(file) {}
  bool Write(const uint8_t* data, std::size_t size) override {
    // The flag sticks: after one refused write the short circuit keeps later data from the file,
    // so no gap can arise in it. Run also uses the flag to tell a refused write from a rendering
    // failure.
    Failed_ = Failed_ || !File_.Write(data, size);
    return !Failed_;
  }
  bool Failed() const { return Failed_; }

 private:
  files::OutputFile& File_;
  bool Failed_ = false;
};

class StreamSink : public stereo::ByteSink {
 public:
  explicit StreamSink(std::ostream& out) : Out_(out) {}
  bool Write(const uint8_t* data, std::size_t size) override {
    Out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // No flag is needed here, since a stream that has failed stays failed and ignores further
    // writes.
    return static_cast<bool>(Out_);
  }

 private:
  std::ostream& Out_;
};

// A bar on standard error, shown only when it is a terminal and only once
// the work has taken longer than a second.
class ProgressBar {
 public:
  ProgressBar(std::ostream& err, bool enabled, int total) : Err_(err), Enabled_(enabled), Total_(total) {}
  ~ProgressBar() {
    // Blanks 70 columns, enough for the longest bar: 20 characters up to the bracket, 40 of bar, 2
    // after it and 4 for "100%" make 66.
    if (Shown_) Err_ << "\r" << std::string(Width + 30, ' ') << "\r" << std::flush;
  }

  void Update(int done) {
    if (!Enabled_) return;
    const auto now = Clock::now();
    // Last_ starts equal to Start_, so the first bar waits for the full second and later ones for
    // 100 ms each. Work that ends sooner leaves Shown_ false, and the destructor prints nothing.
    if (now - Start_ < std::chrono::seconds(1) || now - Last_ < std::chrono::milliseconds(100)) return;
    Last_ = now;
    Shown_ = true;
    // done must not exceed Total_, or the count of dots below turns negative. With 875 of 3508
    // rows, 35000 / 3508 gives 9 hashes and 31 dots, shown as 24%.
    const int filled = static_cast<int>(static_cast<long long>(done) * Width / std::max(1, Total_));
    Err_ << "\rrlekit: stereogram [" << std::string(filled, '#') << std::string(Width - filled, '.') << "] "
         << static_cast<long long>(done) * 100 / std::max(1, Total_) << "%" << std::flush;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int Width = 40;
  std::ostream& Err_;
  bool Enabled_;
  int Total_;
  bool Shown_ = false;
  Clock::time_point Start_ = Clock::now();
  // Members are initialised in declaration order, so this must stay below Start_.
  Clock::time_point Last_ = Start_;
};

void RefuseOverwritingInput(const std::string& input, const std::string& output) {
  std::error_code ec;
  // equivalent compares the files themselves, so another spelling of the path or a link to the
  // input is caught as well. An error in either call counts as no match, which leaves a missing
  // input to the loader's message.
  if (fs::exists(output, ec) && fs::equivalent(input, output, ec))
    throw Failure{ExitError, "the output '" + output + "' is the input file itself"};
}

std::string Inches(double dots, double dpi) {
  char buf[32];
  // For example, 2480 dots at 300 DPI give "8.27". The summary also passes points with points per
  // inch, which is the same division.
  std::snprintf(buf, sizeof buf, "%.2f", dots / dpi);
  return buf;
}

// How much depth the picture can show, for the summary line.
std::string Depths(const stereo::StereogramSettings& s) {
  if (s.Glasses != stereo::Anaglyph::None)
    return "disparity " + std::to_string(std::lround(stereo::AnaglyphDisparity(s.Geo, 1))) + " to " +
           std::to_string(std::lround(stereo::AnaglyphDisparity(s.Geo, 0))) + " dots";
  stereo::Geometry built = s.Geo;
  // Oversampled rows are built N times wider, so the planes are counted at that finer resolution:
  // 300 DPI with an oversample of 4 counts as 1200. The change is made on a copy to leave the
  // settings alone.
  built.Dpi *= s.Oversample;
  return std::to_string(stereo::DepthPlanes(built)) + " depth planes";
}

int Run(const StereogramRequest& r, std::ostream& out, std::ostream& err) {
  if (r.Kind != StereogramOutput::PngToStdout) {
    // Done before any file is opened for writing, so a clash of names cannot cost the user the
    // input or the texture.
    RefuseOverwritingInput(r.Input, r.Output);
    if (!r.Texture.empty()) RefuseOverwritingInput(r.Texture, r.Output);
  }
  const stereo::DepthMap map = LoadDepth(r.Input);

  // A page on a sheet holds the largest picture its margin leaves room for.
  const stereo::pages::PageLayout layout = PageLayoutFor(r);
  StereogramRequest sized = r;
  if (IsPage(r.Kind) && r.OnPaper) {
    // Switching to dots makes the room inside the margin the picture's size, and not the whole
    // sheet.
    sized.Size = StereogramRequest::SizeKind::Dots;
    DotsToFillPaper(layout, r.Dpi, sized.WidthDots, sized.HeightDots);
  }

  stereo::StereogramSettings s;
  s.Geo = r.Geo;
  ResolveStereogramSize(sized, map.Width, map.Height, s.Width, s.Height);
  s.DepthScaling = r.Nearest ? stereo::Scaling::Nearest : stereo::Scaling::Bilinear;
  s.InvertDepth = r.Invert;
  s.Cross = r.Cross;
  s.HiddenSurface = r.HiddenSurface;
  s.Dots = r.Dots;
  // Declared outside the branch because the settings keep only its address, which must stay valid
  // until rendering ends.
  stereo::ColourTexture texture;
  if (s.Dots.What == stereo::Pattern::Kind::Texture) {
    std::string error;
    if (!image::ReadTexture(r.Texture, texture, error)) throw Failure{ExitError, error};
    s.Dots.Texture = &texture;
  }
  s.Oversample = r.Oversample;
  s.Glasses = r.Glasses;
  // A page draws the marks in its margin; a plain image gets a strip of them.
  s.Guides = r.Guides && !IsPage(r.Kind);
  s.ColourOutput = r.Kind == StereogramOutput::Ppm;
  // Without a given seed, two 32-bit draws fill the upper and lower halves. The cast must come
  // before the shift, as shifting a 32-bit value by 32 is undefined. The summary line prints the
  // result, so a random picture can be repeated with --seed.
  s.Seed = r.Seed ? *r.Seed : (static_cast<uint64_t>(std::random_device{}()) << 32 | std::random_device{}());
  // hardware_concurrency may return 0 when the count is unknown, hence the minimum of 1.
  s.Threads = r.Threads > 0 ? r.Threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

  const stereo::RasterInfo info = stereo::PictureRaster(s);
  std::unique_ptr<stereo::RasterEncoder> encoder;
  // Does not own the encoder; it stays null for plain images and so also serves below as the test
  // for a page.
  PageRasterEncoder* page = nullptr;  // the picture for a page, gathered in memory
  if (IsPage(r.Kind)) {
    auto collector = std::make_unique<PageRasterEncoder>(info);
    page = collector.get();
    encoder = std::move(collector);
  } else {
    const bool pnm = r.Kind == StereogramOutput::Pgm || r.Kind == StereogramOutput::Ppm;
    encoder = pnm ? stereo::MakePnmEncoder(info) : stereo::MakePngEncoder(info);
  }

  // The bar only for a person watching standard error.
  const bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO);
  std::string error;
  bool ok = false;
  {
    // The enclosing block ends the bar's life, and so clears its line, before the summary or an
    // error message is printed.
    ProgressBar bar(err, terminal && !r.Quiet, s.Height);
    const auto progress = [&](int done) { bar.Update(done); };
    if (r.Kind == StereogramOutput::PngToStdout) {
      StreamSink sink(out);
      ok = stereo::RenderStereogram(map, s, *encoder, sink, progress, error);
      if (!ok) error = "cannot write the picture to standard output: " + error;
    } else {
      files::OutputFile file;
      if (!file.Open(r.Output, error)) throw Failure{ExitError, error};
      FileSink sink(file);
      std::string why;
      ok = stereo::RenderStereogram(map, s, *encoder, sink, progress, why);
      if (ok && page) {
        std::vector<uint8_t> bytes;
        // Rendering a page only gathers the picture, so its bytes are made and written here. If
        // MakePage fails, nothing is written and why holds the reason.
        ok = MakePage(r.Kind, page->Picture(), layout, bytes, why) && sink.Write(bytes.data(), bytes.size());
      }
      // A refused write is told by the file (and Commit removes it); any
      // other failure leaves the file uncommitted, so it is removed too.
      if (ok || sink.Failed()) {
        // Commit stands first so that it runs even after a refused write, when it supplies the
        // error text; the second operand keeps the result false in that case.
        ok = file.Commit(error) && ok;
      } else {
        error = "cannot make '" + r.Output + "': " + why;
      }
    }
  }
  if (!ok) throw Failure{ExitError, error};
  // With PNG on standard output, out carries the picture itself, and a summary line would end up
  // inside it.
  if (!r.Quiet && r.Kind != StereogramOutput::PngToStdout) {
    out << r.Output << ": " << info.Width << " x " << info.Height << " dots at " << r.Dpi << " DPI ("
        << Inches(info.Width, r.Dpi) << " x " << Inches(info.Height, r.Dpi) << " in)";
    stereo::pages::PagePlan plan;
    std::string unused;
    // The page is planned again only to learn its size for the summary; if that fails, the page
    // size is left out and the command still succeeds.
    if (page && stereo::pages::PlanPage(s.Width, s.Height, r.Dpi, layout, plan, unused))
      out << " on a " << Inches(plan.PageWidthPt, stereo::pages::PointsPerInch) << " x "
          << Inches(plan.PageHeightPt, stereo::pages::PointsPerInch) << " in page";
    out << ", " << Depths(s) << ", seed " << s.Seed << "\n";
  }
  return ExitOk;
}

}  // namespace

int Stereogram(const std::map<std::string, std::string>& values, const std::set<std::string>& flags,
               const std::vector<std::string>& positional, std::ostream& out, std::ostream& err) {
  // Parsing happens inside the try so that a bad option is reported like any other error.
  // Exceptions of other types, such as std::bad_alloc, pass on to the caller.
  try {
    return Run(ParseStereogramRequest(values, flags, positional), out, err);
  } catch (const OptionError& e) {
    err << "rlekit: " << e.Message << "\n";
    return ExitError;
  } catch (const Failure& f) {
    err << "rlekit: " << f.Message << "\n";
    return f.Status;
  }
}

}  // namespace px::rlekit
