// An animation run reads as its steps: refuse what cannot be made, open the
// frames, size the picture by the first, plan the writer, render every
// frame, report. Nothing is written until the frames are open and counted.
#include "parallaxor-stereogram/animation_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <ostream>
#include <set>
#include <system_error>
#include <utility>

#include "animation/frame_pattern.h"
#include "files/output_file.h"
#include "parallaxor-stereogram/animation_module.h"
#include "parallaxor-stereogram/progress_bar.h"
#include "parallaxor-stereogram/turntable_frames.h"
#include "parallaxor-stereogram/value_parsers.h"

namespace px::stereogram_tool {
namespace fs = std::filesystem;
namespace {

constexpr int ExitOk = 0;
constexpr int ExitError = 2;

// Only the summary's wording depends on this; the writer itself is picked by the module from the
// output's name.
bool IsVideoOutput(const std::string& path) {
  const std::string ext = Lower(fs::path(path).extension().string());
  return ext == ".webm" || ext == ".mp4" || ext == ".m4v";
}

// Why the job cannot be an animation, or empty.
std::string Refusal(const Job& job) {
  // The tests run in order and the first reason found is the one told. All of them come before the
  // module is loaded, so a refused job costs no loading and touches no file.
  if (!job.Depth.SaveDepth.empty()) return "--save-depth writes the depth of one picture, not of an animation";
  if (job.Depth.Text) return "an animation takes its frames from INPUTs or --turntable, not from --text";
  if (job.Animation.Turntable && job.Inputs.size() > 1)
    return "--turntable turns one 3D model, not '" + job.Inputs[1] + "' as well";
  // A numbered name passes whatever its kind, since each frame becomes a picture of its own. Png
  // passes as well, because one .png can hold an animation.
  const bool numbered = animation::HasFrameNumber(job.Output);
  if (!numbered && job.Kind != OutputKind::Animation && job.Kind != OutputKind::Png)
    return "'" + job.Output +
           "' cannot hold an animation: write .gif, .png, .webp, .webm or .mp4, or numbered pictures such as "
           "frames/f%04d.png";
  // equivalent compares the files, not their spelling, so "a.gif" and "./a.gif" count as one, as
  // do links to the same file. It goes through ec, so an input that is a pattern and names no real
  // file compares as different instead of throwing. The texture is read too and is protected
  // alike.
  if (!numbered) {
    std::error_code ec;
    std::vector<std::string> read = job.Inputs;
    if (!job.Texture.empty()) read.push_back(job.Texture);
    for (const std::string& input : read)
      if (fs::exists(job.Output, ec) && fs::equivalent(input, job.Output, ec))
        return "the output '" + job.Output + "' is the input file '" + input + "' itself";
  }
  return "";
}

// The sizes the frames came in, gathered from the rendering threads.
class FrameSizes {
 public:
  void Add(int width, int height) {
    std::lock_guard lock(Mutex_);
    // The set keeps equal sizes once: frames of 640 x 480, 640 x 480 and 800 x 600 leave a Count
    // of 2.
    Sizes_.insert({width, height});
  }
  std::size_t Count() const {
    std::lock_guard lock(Mutex_);
    return Sizes_.size();
  }

 private:
  mutable std::mutex Mutex_;
  std::set<std::pair<int, int>> Sizes_;
};

// Picture dots a sample of the map covers, as the generator fits it.
double FitScale(const stereo::StereogramSettings& s, const stereo::DepthMap& map) {
  // An empty map has no scale; 1 avoids dividing by zero. Otherwise the smaller ratio wins so that
  // the whole map fits: a 600 x 200 map in a 1200 x 800 picture has ratios 2 and 4 and is drawn at
  // 2.
  if (map.Width < 1 || map.Height < 1) return 1;
  return std::min(static_cast<double>(s.Width) / map.Width, static_cast<double>(s.Height) / map.Height);
}

std::string Inches(double dots, double dpi) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", dots / dpi);
  return buf;
}

std::string Rate(double fps) {
  char buf[32];
  // %g drops needless zeros, so 25 is told as "25" and 12.5 as "12.5".
  std::snprintf(buf, sizeof buf, "%g", fps);
  return buf;
}

void Report(const Job& job, const animation::AnimationInfo& info, const stereo::StereogramSettings& s,
            const std::string& depths, std::size_t sizes, std::ostream& out) {
  if (job.Quiet) return;
  const double dpi = s.Geo.Dpi;
  out << job.Output << ": " << info.Frames << (info.Frames == 1 ? " frame" : " frames") << " of " << info.Width
      << " x " << info.Height << " dots at " << dpi << " DPI (" << Inches(info.Width, dpi) << " x "
      << Inches(info.Height, dpi) << " in), " << Rate(info.Fps) << " a second";
  // The loop count is told only for a single animated picture file; there 0 means without end.
  if (animation::HasFrameNumber(job.Output))
    out << ", numbered pictures";
  else if (IsVideoOutput(job.Output))
    out << ", a lossy video";
  else
    out << (info.Loop == 0 ? ", played for ever" : ", played " + std::to_string(info.Loop) + (info.Loop == 1 ? " time" : " times"));
  out << ", " << depths << (job.Animation.Shimmer ? ", fresh dots every frame" : ", the same dots every frame")
      << ", seed " << s.Seed;
  if (job.Animation.Turntable) out << ", from a model turning once";
  if (sizes > 1)
    out << "; the frames came in " << sizes << " sizes, each fitted to " << s.Width << " x " << s.Height << " dots";
  out << "\n";
}

int Fail(std::ostream& err, const std::string& program, const std::string& message) {
  err << program << ": " << message << "\n";
  return ExitError;
}

}  // namespace

// Failures the module returns become one line and status 2. What the functions in steps throw is
// not caught here and reaches the caller.
int RunAnimation(const Job& job, std::ostream& out, std::ostream& err, const std::string& program,
                 const StillSteps& steps) {
  if (const std::string why = Refusal(job); !why.empty()) return Fail(err, program, why);
  std::string error;
  const AnimationModule* module = LoadAnimationModule(error);
  if (!module) return Fail(err, program, error);

  FrameSizes sizes;  // outlives the source whose threads fill it
  std::unique_ptr<animation::FrameSource> source =
      job.Animation.Turntable ? OpenTurntable(job, steps.Scene(), *module, error) : module->OpenFrames(job.Inputs, error);
  if (!source) return Fail(err, program, error);
  stereo::DepthMap first;
  // The picture's settings are worked out from this frame, so it has to be read first. The call
  // gets the pointer itself by reference and may replace it; later steps must use source as it
  // stands afterwards.
  if (!module->ReadFirstFrame(source, first, error)) return Fail(err, program, error);

  // Keep this object until rendering is over: settings takes a copy of its Settings, but the
  // texture that copy points at is owned by picture.Texture.
  const AnimationPicture picture = steps.Settings(first);
  animation::AnimationSettings settings;
  settings.Picture = picture.Settings;
  settings.Shimmer = job.Animation.Shimmer;
  settings.Fps = job.Animation.Fps;
  settings.Loop = job.Animation.Loop;
  // Every frame is measured, and gets the depth tools asked for at the
  // scale it is drawn at.
  const bool adjust = job.Has("--blur") || job.Depth.Levels.has_value();
  const stereo::StereogramSettings& s = settings.Picture;
  // The callback runs while frames are being rendered and holds job, sizes and s by reference, so
  // these must stay alive and s unchanged until Render returns.
  source = module->FramesChangedBy(std::move(source), [&job, &sizes, &s, adjust](int, stereo::DepthMap& map,
                                                                                 std::string& why) {
    // Measured ahead of the early return, so the summary knows the sizes even when no depth tool
    // was asked for.
    sizes.Add(map.Width, map.Height);
    if (!adjust) return true;
    try {
      // The scale is taken per frame: in a 1200 x 800 picture a 600 x 400 frame is adjusted for 2
      // dots a sample, a 1200 x 800 frame for 1.
      AdjustDepth(job, s.Geo.Dpi, FitScale(s, map), map);
    } catch (const InputFailure& f) {
      // A frame callback reports failure by returning false with the reason in why, so the
      // exception is turned into that and comes out of Render as an error.
      why = f.Message;
      return false;
    }
    return true;
  });

  const animation::AnimationInfo info = module->InfoFor(settings, source->Count());
  std::unique_ptr<animation::AnimationWriter> writer = module->MakeWriter(job.Output, info, error);
  if (!writer) return Fail(err, program, error);
  if (picture.CappedThreads)
    err << program << ": " << picture.CappedThreads << " threads asked for, " << s.Threads << " used: one a core\n";
  bool ok = false;
  {
    // The bar only for a person watching standard error.
    const bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO);
    ProgressBar bar(err, terminal && !job.Quiet, info.Frames, program + ": animation");
    // The bar already has its total from info.Frames, so the callback ignores the second number.
    // The block ends the bar before an error or the summary is written.
    ok = module->Render(*source, settings, *writer, [&bar](int done, int) { bar.Update(done); }, error);
  }
  writer.reset();  // an unfinished output is removed here
  if (!ok) return Fail(err, program, error);
  // Sizes are counted only now, when rendering has passed its frames through the callback.
  Report(job, info, s, steps.Depths(s), sizes.Count(), out);
  return ExitOk;
}

}  // namespace px::stereogram_tool
