// One run reads as the pipeline it is: read the input into a depth map, make
// the settings, plan the output, render, report. Each step is done once.
#include "parallaxor-stereogram/stereogram_run.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <thread>

#include "files/output_file.h"
#include "parallaxor-stereogram/animation_run.h"
#include "parallaxor-stereogram/command_line.h"
#include "parallaxor-stereogram/depth_input.h"
#include "parallaxor-stereogram/page_output.h"
#include "parallaxor-stereogram/picture_module.h"
#include "parallaxor-stereogram/progress_bar.h"
#include "parallaxor-stereogram/standard_input.h"
#include "stereo/stereogram.h"
#include "stereo/worker_threads.h"

#ifndef PX_STEREOGRAM_VERSION
#define PX_STEREOGRAM_VERSION "1.0"
#endif

namespace px::stereogram_tool {
namespace fs = std::filesystem;
namespace pages = stereo::pages;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitError = 2;

struct Failure {
  int Status;
  std::string Message;
};

// The settings for the generator, and the texture they point at.
struct Picture {
  stereo::StereogramSettings Settings;
  std::unique_ptr<stereo::ColourTexture> Texture;
  int CappedThreads = 0;  // the threads asked for, when more than the cores
  bool SheetTurned = false;  // the sheet turned to the depth map's orientation
};

// Where the picture goes and how it is laid out, planned once.
struct OutputPlan {
  stereo::RasterInfo Raster;
  std::optional<pages::PageLayout> Layout;  // pages only
  std::optional<pages::PagePlan> Page;
};

void RefuseOverwritingInput(const std::string& input, const std::string& output) {
  std::error_code ec;
  if (fs::exists(output, ec) && fs::equivalent(input, output, ec))
    throw Failure{ExitError, "the output '" + output + "' is the input file itself"};
}

int Cores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// A sheet named without an orientation turns to the depth map's, so a
// landscape map fills a landscape sheet instead of a thin band across an
// upright one. True when it turned.
bool TurnSheetToMap(Job& job, const stereo::DepthMap& map) {
  SizeRequest& r = job.Size;
  if (!r.OnPaper || r.OrientationGiven || map.Width == map.Height) return false;
  if ((map.Width > map.Height) == (r.WidthInches > r.HeightInches)) return false;
  std::swap(r.WidthInches, r.HeightInches);
  return true;
}

// The picture's size in dots: the depth map's own, the size asked for, or
// the largest that fills a page's sheet inside its margin. On an image the
// guides' strip comes out of the size asked for, so the file is that size.
struct PictureSize {
  int Width = 0;
  int Height = 0;
};

PictureSize PictureSizeFor(const Job& job, int mapWidth, int mapHeight) {
  const double dpi = job.Settings.Geo.Dpi;
  double w = mapWidth, h = mapHeight;
  if (IsPage(job.Kind) && job.Size.OnPaper) {
    int fw = 0, fh = 0;
    DotsToFillPaper(PageLayoutFor(job), dpi, fw, fh);
    w = fw;
    h = fh;
  } else if (job.Size.What == SizeRequest::Kind::Dots) {
    w = job.Size.WidthDots;
    h = job.Size.HeightDots;
  } else if (job.Size.What == SizeRequest::Kind::Inches) {
    w = std::round(job.Size.WidthInches * dpi);
    h = std::round(job.Size.HeightInches * dpi);
  }
  if (job.Settings.Guides && !IsPage(job.Kind) && job.Size.What != SizeRequest::Kind::FromInput) {
    stereo::StereogramSettings strip = job.Settings;
    strip.Guides = true;
    h -= stereo::GuideRows(strip);
  }
  // Sizes beyond an int are refused by the library's check as too large.
  const auto clampSide = [](double v) { return static_cast<int>(std::clamp(v, -1.0, 2.0 * stereo::MaxSide)); };
  return {clampSide(w), clampSide(h)};
}

int ThreadsFor(const Job& job) { return job.Threads > 0 ? std::min(job.Threads, Cores()) : Cores(); }

// Words and models are drawn at the picture's size.
SceneFrame SceneFrameFor(const Job& job) {
  const PictureSize size = PictureSizeFor(job, DefaultSceneWidth, DefaultSceneHeight);
  if (size.Width < 1 || size.Height < 1 || size.Width > stereo::MaxSide || size.Height > stereo::MaxSide ||
      static_cast<long long>(size.Width) * size.Height > stereo::MaxDots)
    throw Failure{ExitError, "the picture would be " + std::to_string(size.Width) + " x " + std::to_string(size.Height) +
                                 " dots: too large (at most a billion dots, 200000 a side)"};
  return {size.Width, size.Height, job.Settings.Geo.Dpi, ThreadsFor(job)};
}

// Picture dots a sample of the map covers, as the generator fits it.
double FitScale(const PictureSize& size, const stereo::DepthMap& map) {
  if (map.Width < 1 || map.Height < 1) return 1;
  return std::min(static_cast<double>(size.Width) / map.Width, static_cast<double>(size.Height) / map.Height);
}

// The message for a geometry the generator refuses, with what to change.
std::string GeometryAdvice(const std::string& why) {
  if (why.find("depth plane") != std::string::npos) return why + ": raise --dpi or --eye";
  if (why.find("eye separation needs") != std::string::npos) return why + ": make it wider or lower --eye";
  return why;
}

Picture MakeSettings(const Job& job, const stereo::DepthMap& map, const PictureSize& size) {
  Picture p;
  stereo::StereogramSettings& s = p.Settings;
  s = job.Settings;
  s.Width = size.Width;
  s.Height = size.Height;
  if (std::string why = stereo::CheckPictureGeometry(s); !why.empty()) throw Failure{ExitError, GeometryAdvice(why)};
  if (s.Dots.What == stereo::Pattern::Kind::Texture) {
    p.Texture = std::make_unique<stereo::ColourTexture>();
    std::string error;
    const PictureModule* pictures = LoadPictureModule(error);
    if (!pictures || !pictures->ReadTexture(job.Texture, *p.Texture, error)) throw Failure{ExitError, error};
    s.Dots.Texture = p.Texture.get();
  }
  // A page draws the marks in its margin; a plain image gets a strip of them.
  s.Guides = job.Settings.Guides && !IsPage(job.Kind);
  s.ColourOutput = job.Kind == OutputKind::Ppm;
  // A PNG of few colours is written as a palette image.
  s.Indexed = job.Kind == OutputKind::Png || job.Kind == OutputKind::PngToStdout || IsPage(job.Kind);
  s.Seed = job.Seed ? *job.Seed : (static_cast<uint64_t>(std::random_device{}()) << 32 | std::random_device{}());
  // More threads than cores only add switching; the picture is the same.
  s.Threads = ThreadsFor(job);
  if (job.Threads > Cores()) p.CappedThreads = job.Threads;
  if (std::string why = stereo::CheckStereogram(map, s); !why.empty()) throw Failure{ExitError, why};
  return p;
}

OutputPlan PlanOutput(const Job& job, const stereo::StereogramSettings& s) {
  OutputPlan plan;
  plan.Raster = stereo::PictureRaster(s);
  if (IsPage(job.Kind)) {
    plan.Layout = PageLayoutFor(job);
    pages::PagePlan page;
    std::string error;
    if (!pages::PlanPage(s.Width, s.Height, s.Geo.Dpi, *plan.Layout, page, error))
      throw Failure{ExitError, "cannot make '" + job.Output + "': " + error};
    plan.Page = page;
  }
  return plan;
}

// The picture goes to a file that appears only when complete.
class FileSink : public stereo::ByteSink {
 public:
  explicit FileSink(files::OutputFile& file) : File_(file) {}
  bool Write(const uint8_t* data, std::size_t size) override {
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
    return static_cast<bool>(Out_);
  }

 private:
  std::ostream& Out_;
};

void Render(const Job& job, const stereo::DepthMap& map, const Picture& picture, const OutputPlan& plan,
            const std::string& label, std::ostream& out, std::ostream& err) {
  const stereo::StereogramSettings& s = picture.Settings;
  std::unique_ptr<stereo::RasterEncoder> encoder;
  if (plan.Page) {
    encoder = MakePageEncoder(job.Kind, plan.Raster, *plan.Page, plan.Layout->Title);
  } else {
    const bool pnm = job.Kind == OutputKind::Pgm || job.Kind == OutputKind::Ppm;
    encoder = pnm ? stereo::MakePnmEncoder(plan.Raster) : stereo::MakePngEncoder(plan.Raster);
  }
  // The bar only for a person watching standard error.
  const bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO);
  ProgressBar bar(err, terminal && !job.Quiet, s.Height, label);
  const auto progress = [&](int done) { bar.Update(done); };
  std::string error;
  if (job.Kind == OutputKind::PngToStdout) {
    StreamSink sink(out);
    if (!stereo::RenderStereogram(map, s, *encoder, sink, progress, error))
      throw Failure{ExitError, "cannot write the picture to standard output: " + error};
    return;
  }
  files::OutputFile file;
  if (!file.Open(job.Output, error)) throw Failure{ExitError, error};
  FileSink sink(file);
  std::string why;
  const bool ok = stereo::RenderStereogram(map, s, *encoder, sink, progress, why);
  // A refused write is told by the file (and Commit removes it); any other
  // failure leaves the file uncommitted, so it is removed too.
  if (ok || sink.Failed()) {
    if (!file.Commit(error) || !ok) throw Failure{ExitError, error};
  } else {
    throw Failure{ExitError, "cannot make '" + job.Output + "': " + why};
  }
}

std::string Inches(double dots, double dpi) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", dots / dpi);
  return buf;
}

// How much depth the picture can show.
std::string Depths(const stereo::StereogramSettings& s) {
  if (s.Glasses != stereo::Anaglyph::None)
    return "disparity " + std::to_string(std::lround(stereo::AnaglyphDisparity(s.Geo, 1))) + " to " +
           std::to_string(std::lround(stereo::AnaglyphDisparity(s.Geo, 0))) + " dots";
  stereo::Geometry built = s.Geo;
  built.Dpi *= s.Oversample;
  return std::to_string(stereo::DepthPlanes(built)) + " depth planes";
}

void Report(const Job& job, const Picture& picture, const OutputPlan& plan, const std::string& from,
            std::ostream& out) {
  if (job.Quiet || job.Kind == OutputKind::PngToStdout || files::IsStandardOutput(job.Output)) return;
  const stereo::StereogramSettings& s = picture.Settings;
  const double dpi = s.Geo.Dpi;
  out << job.Output << ": " << plan.Raster.Width << " x " << plan.Raster.Height << " dots ("
      << Inches(plan.Raster.Width, dpi) << " x " << Inches(plan.Raster.Height, dpi) << " in)";
  if (plan.Page)
    out << " on a " << Inches(plan.Page->PageWidthPt, pages::PointsPerInch) << " x "
        << Inches(plan.Page->PageHeightPt, pages::PointsPerInch) << " in page";
  out << (ForPrint(job) ? " for print at " : " for a screen at ") << dpi << " DPI";
  if (picture.SheetTurned)
    out << " (the sheet turned " << (job.Size.WidthInches > job.Size.HeightInches ? "landscape" : "upright")
        << " to fit the depth image)";
  if (s.Glasses == stereo::Anaglyph::None) {
    char mm[32];
    std::snprintf(mm, sizeof mm, "%.1f", stereo::FarSeparation(s.Geo) / dpi * 25.4);
    out << ", eyes meet " << mm << " mm apart";
  }
  out << ", " << Depths(s) << ", seed " << s.Seed;
  if (!from.empty()) out << ", from " << from;
  out << "\n";
}

// Neither the picture nor the saved depth may replace an input.
void RefuseOutputsOverInputs(const Job& job) {
  for (const std::string& output : {job.Output, job.Depth.SaveDepth}) {
    if (output.empty() || output == "-") continue;
    if (!job.Input.empty() && job.Input != StandardInput) RefuseOverwritingInput(job.Input, output);
    if (!job.Texture.empty()) RefuseOverwritingInput(job.Texture, output);
  }
}

void ReportDepthOnly(const Job& job, const stereo::DepthMap& map, const std::string& from, std::ostream& out) {
  if (job.Quiet || files::IsStandardOutput(job.Depth.SaveDepth)) return;
  out << job.Depth.SaveDepth << ": the depth, " << map.Width << " x " << map.Height << " samples"
      << (from.empty() ? "" : ", from " + from) << "\n";
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const std::string& name) {
  Job job = ParseCommandLine(args, name);
  if (job.Help) {
    out << HelpText(name);
    return ExitOk;
  }
  if (job.Version) {
    out << name << " (Parallaxor) " << PX_STEREOGRAM_VERSION << "\n";
    return ExitOk;
  }
  if (AsksForAnimation(job))
    return RunAnimation(job, out, err, name.substr(0, name.find(' ')),
                        {[&] { return SceneFrameFor(job); },
                         [&](const stereo::DepthMap& first) {
                           Picture p = MakeSettings(job, first, PictureSizeFor(job, first.Width, first.Height));
                           return AnimationPicture{p.Settings, std::move(p.Texture), p.CappedThreads};
                         },
                         [](const stereo::StereogramSettings& s) { return Depths(s); }});
  RefuseOutputsOverInputs(job);
  // The threads that build the rows start while the depth is read.
  if (!job.Output.empty() && ThreadsFor(job) > 1) {
    // With worker threads, blocks up to 32 MiB come from malloc's heaps and
    // stay there when freed, not each mapped and unmapped on its own: while
    // other threads of the process live, every unmap makes all their cores
    // flush their address caches, and freeing an oversampled picture's row
    // buffers one by one so took over a millisecond. Freed blocks are
    // reused by the next, and the command ends soon after.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    stereo::PrestartWorkers(ThreadsFor(job) - 1);
  }
  DepthInput input = ReadDepth(job, [&] { return SceneFrameFor(job); });
  // Moved, not copied: a large map is held once.
  stereo::DepthMap map = std::move(input.Map);
  // Words and models are drawn for the sheet as it is; an image turns it.
  const bool turned = input.From.empty() && TurnSheetToMap(job, map);
  const PictureSize size = PictureSizeFor(job, map.Width, map.Height);
  AdjustDepth(job, job.Settings.Geo.Dpi, FitScale(size, map), map);
  if (job.Output.empty()) {  // only the depth was asked for
    ReportDepthOnly(job, map, input.From, out);
    return ExitOk;
  }
  Picture picture = MakeSettings(job, map, size);
  picture.SheetTurned = turned;
  const OutputPlan plan = PlanOutput(job, picture.Settings);
  const std::string program = name.substr(0, name.find(' '));
  if (picture.CappedThreads)
    err << program << ": " << picture.CappedThreads << " threads asked for, " << picture.Settings.Threads
        << " used: one a core\n";
  Render(job, map, picture, plan, program + ": stereogram", out, err);
  Report(job, picture, plan, input.From, out);
  return ExitOk;
}

}  // namespace

int RunStereogramCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                         const std::string& name) {
  const std::string program = name.substr(0, name.find(' '));
  try {
    return Run(args, out, err, name);
  } catch (const OptionError& e) {
    err << program << ": " << e.Message << "\n";
  } catch (const InputFailure& f) {
    err << program << ": " << f.Message << "\n";
    return f.Status;
  } catch (const Failure& f) {
    err << program << ": " << f.Message << "\n";
    return f.Status;
  } catch (const std::bad_alloc&) {
    err << program << ": out of memory\n";
  }
  return ExitError;
}

}  // namespace px::stereogram_tool
