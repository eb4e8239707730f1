// Animated stereograms: depth frames in (files, a numbered pattern, an
// animated GIF or PNG, a video), one stereogram per frame out (animated GIF,
// PNG or WebP, WebM or MP4 video, or numbered still pictures).
//
// A command opens a FrameSource and an AnimationWriter, then runs
// RenderAnimation, which renders several frames at once and writes them in
// order with only a few frames in memory. Every failure a user can cause
// comes back as false and a one-line message naming the frame or file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "stereo/byte_sink.h"
#include "stereo/depth_map.h"
#include "stereo/raster_encoder.h"
#include "stereo/stereogram.h"

namespace px::animation {

// ---- Outputs ----

// One output file: bytes in order, then Commit. A target dropped without a
// successful Commit leaves nothing behind (or, for a device, what it got).
class OutputTarget : public stereo::ByteSink {
 public:
  virtual bool Commit(std::string& error) = 0;
  // After a refused Write: why, with the name ("cannot write 'a.gif': No
  // space left on device").
  virtual std::string WriteError() const = 0;
};

// Opens the output of a name; null with a message naming it when it cannot.
// Numbered pictures open theirs on the rendering threads, several at once.
using OpenOutput = std::function<std::unique_ptr<OutputTarget>(const std::string& path, std::string& error)>;

// Outputs through files::OutputFile: each file appears complete or not at all.
OpenOutput FileOutputs();

enum class OutputKind { Gif, Apng, WebP, WebM, Mp4, NumberedFrames, Unknown };

// The kind an output name asks for: a name with a frame-number conversion
// (f%04d.png) is numbered frames; otherwise by extension (.gif, .png or
// .apng, .webp, .webm, .mp4), case-insensitive.
OutputKind KindOfOutput(const std::string& path);

// Lossless kinds keep every dot; video is lossy.
bool KeepsEveryDot(OutputKind kind);

struct AnimationInfo {
  int Width = 0;
  int Height = 0;
  stereo::PixelFormat Format = stereo::PixelFormat::Bilevel;
  double Fps = 12;
  int Loop = 0;     // times the animation plays; 0 for ever (video: ignored)
  int Frames = 0;   // how many frames will come (an animated PNG declares it first)
};

// One frame as a writer has prepared it; Encode may fill it on any thread.
struct EncodedFrame {
  int Index = 0;
  std::vector<uint8_t> Bytes;
  std::string Error;  // set when the frame cannot be put in this format
};

class AnimationWriter {
 public:
  virtual ~AnimationWriter() = default;
  // Opens the output and writes what comes before the first frame.
  virtual bool Begin(std::string& error) = 0;
  // Prepares frame index from Width x Height pixels of the info's format.
  // Thread-safe: frames are encoded side by side.
  virtual void Encode(const uint8_t* pixels, int index, EncodedFrame& out) const = 0;
  // Writes the frames in order, one call each.
  virtual bool Put(EncodedFrame& frame, std::string& error) = 0;
  // Writes what comes after the last frame and commits the output.
  virtual bool Finish(std::string& error) = 0;

  // Encode and Put in one, for callers with one frame at a time.
  bool Add(const uint8_t* pixels, int index, std::string& error);
};

// The writer the output name asks for. Null with a message for an unknown
// extension, a bad frame pattern or settings the format cannot hold.
std::unique_ptr<AnimationWriter> MakeAnimationWriter(const std::string& path, const AnimationInfo& info,
                                                     OpenOutput open, std::string& error);

// ---- Frame sources ----

// A frame taken from a source in order, to be loaded on any thread: files
// are decoded by the loader, frames of one stream come decoded.
struct FrameTicket {
  int Index = 0;
  std::string Name;      // for messages: "frame 3 ('depth0003.png')"
  std::string Path;      // a file still to be read, or empty
  stereo::DepthMap Map;  // the decoded frame when Path is empty
};

enum class Step { Frame, End, Failed };

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Frames the source holds, counted when it was opened.
  virtual int Count() const = 0;
  // The next frame in order (called from one thread).
  virtual Step Next(FrameTicket& ticket, std::string& error) = 0;
  // Turns a ticket into its depth (0 far .. 1 near). Thread-safe.
  virtual bool Load(FrameTicket& ticket, stereo::DepthMap& map, std::string& error) const;
};

// Depth frames from what the command was given: one name with a
// frame-number conversion (depth%04d.png) is a numbered sequence; one
// animated GIF or PNG, or a video, gives its frames; several names are
// frames in the order given. Null with a message when nothing can be read.
std::unique_ptr<FrameSource> OpenFrames(const std::vector<std::string>& inputs, std::string& error);

// Whether FFmpeg's libraries open the file as a video with a stream they
// can decode (the file is read, never taken as a URL).
bool LooksLikeVideo(const std::string& path);

// Makes or changes frame index's depth; false with the reason. Called on
// the rendering threads, several at once.
using MakeFrame = std::function<bool(int index, stereo::DepthMap& map, std::string& error)>;

// count frames, each made by make when it is rendered; what names them in
// messages ("frame 3 (a turning model)").
std::unique_ptr<FrameSource> FramesMadeBy(int count, const std::string& what, MakeFrame make);
// The source's frames, each changed by change once loaded.
std::unique_ptr<FrameSource> FramesChangedBy(std::unique_ptr<FrameSource> source, MakeFrame change);
// Reads the source's first frame into first (to size the picture by) and
// replaces source with one that still gives every frame from the first.
bool ReadFirstFrame(std::unique_ptr<FrameSource>& source, stereo::DepthMap& first, std::string& error);

// ---- Rendering ----

struct AnimationSettings {
  stereo::StereogramSettings Picture;  // size, geometry, dots, seed; Threads: all of them
  bool Shimmer = false;                // fresh dots every frame
  double Fps = 12;
  int Loop = 0;
};

// The seed frame index draws from: the same for every frame (rows whose
// depth does not change stay the same), or a fresh one per frame.
uint64_t FrameSeed(uint64_t seed, int index, bool shimmer);

// Frames rendered at once, and generator threads given to each, for a
// number of threads.
struct Parallelism {
  int FramesAtOnce = 1;
  int ThreadsPerFrame = 1;
};
Parallelism SplitThreads(int threads);

// The writer's info for rendering these settings: the picture's raster
// (guides included), the rate, the loop and the number of frames.
AnimationInfo InfoFor(const AnimationSettings& settings, int frames);

// Renders every frame of the source with the settings and writes it. progress
// (may be empty) gets frames written and the total, on the calling thread.
// Every frame is fitted to the picture's size as the generator fits a still
// depth map (centred, the rest far back), whatever its own size.
bool RenderAnimation(FrameSource& source, const AnimationSettings& settings, AnimationWriter& writer,
                     const std::function<void(int done, int total)>& progress, std::string& error);

}  // namespace px::animation
