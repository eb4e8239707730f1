// Shared pieces of the animation tests: depth scenes that move, outputs in
// memory, rendering a sequence into any writer, and the independent depth
// check of tests/stereo/picture_check.h applied to one frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "animation/animation.h"
#include "stereo/picture_check.h"

namespace px::animation::test {

using stereo::test::Depth;
using stereo::test::Dots;
using stereo::test::View;

// Outputs kept in memory by name; a name can be made to refuse writes.
struct MemoryOutputs {
  std::map<std::string, std::vector<uint8_t>> Files;
  std::string Refuse;  // writes to this name fail

  OpenOutput Opener() {
    return [this](const std::string& path, std::string&) -> std::unique_ptr<OutputTarget> {
      return std::make_unique<Target>(*this, path);
    };
  }

 private:
  struct Target : OutputTarget {
    Target(MemoryOutputs& o, std::string p) : Outputs(o), Path(std::move(p)) {}
    bool Write(const uint8_t* data, std::size_t size) override {
      if (Path == Outputs.Refuse) return false;
      Bytes.insert(Bytes.end(), data, data + size);
      return true;
    }
    bool Commit(std::string& error) override {
      if (Path == Outputs.Refuse) {
        error = WriteError();
        return false;
      }
      Outputs.Files[Path] = std::move(Bytes);
      return true;
    }
    std::string WriteError() const override { return "cannot write '" + Path + "': refused"; }
    MemoryOutputs& Outputs;
    std::string Path;
    std::vector<uint8_t> Bytes;
  };
};

// A far background with a raised square (depth 0.5) whose left edge is at
// x0, and a near bar (depth 1) fixed in the lower part: rows of the bar's
// band do not change from frame to frame, rows of the square do.
inline Depth MovingSquare(int w, int h, int x0) {
  Depth d{w, h, std::vector<float>(static_cast<std::size_t>(w) * h, 0.0f)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float z = 0;
      if (y >= h / 8 && y < h / 2 && x >= x0 && x < x0 + w / 3) z = 0.5f;
      if (y >= 5 * h / 8 && y < 7 * h / 8 && x >= w / 3 && x < 2 * w / 3) z = 1.0f;
      d.Z[static_cast<std::size_t>(y) * w + x] = z;
    }
  return d;
}

// The frame index's scene of a short sequence, the square moving right.
inline Depth SceneFrame(int w, int h, int index) { return MovingSquare(w, h, w / 5 + index * w / 40); }

// Frames given in memory, already decoded.
class SceneFrames : public FrameSource {
 public:
  SceneFrames(std::vector<Depth> frames) : Frames_(std::move(frames)) {}
  int Count() const override { return static_cast<int>(Frames_.size()); }
  Step Next(FrameTicket& t, std::string&) override {
    if (Next_ >= Frames_.size()) return Step::End;
    const Depth& d = Frames_[Next_];
    t.Index = static_cast<int>(Next_);
    t.Name = "frame " + std::to_string(Next_);
    t.Path.clear();
    t.Map = {d.Width, d.Height, 65535, {}, {}};
    for (float z : d.Z) t.Map.Z.push_back(static_cast<uint16_t>(std::lround(std::clamp(z, 0.0f, 1.0f) * 65535.0f)));
    ++Next_;
    return Step::Frame;
  }

 private:
  std::vector<Depth> Frames_;
  std::size_t Next_ = 0;
};

inline std::vector<Depth> Scenes(int w, int h, int count) {
  std::vector<Depth> out;
  for (int i = 0; i < count; ++i) out.push_back(SceneFrame(w, h, i));
  return out;
}

inline AnimationSettings SettingsFor(const View& v, int w, int h, uint64_t seed = 7) {
  AnimationSettings s;
  s.Picture.Geo.Dpi = v.Dpi;
  s.Picture.Geo.EyeInches = v.EyeInches;
  s.Picture.Geo.Mu = v.Mu;
  s.Picture.Width = w;
  s.Picture.Height = h;
  s.Picture.Seed = seed;
  s.Picture.Threads = 4;
  return s;
}

// Renders the frames into the output named path, through the writer its
// name picks; the written files stay in outputs.
inline bool RenderInto(const std::string& path, const std::vector<Depth>& frames, const AnimationSettings& s,
                       MemoryOutputs& outputs, std::string& error) {
  SceneFrames source(frames);
  auto writer = MakeAnimationWriter(path, InfoFor(s, source.Count()), outputs.Opener(), error);
  if (!writer) return false;
  return RenderAnimation(source, s, *writer, {}, error);
}

using stereo::test::RecoveredShare;

// Frames of an output read back as dots (0 or 1 for black and white).
std::vector<Dots> ReadGif(const std::vector<uint8_t>& bytes, std::vector<int>* delays, int* loop);
std::vector<Dots> ReadWebP(const std::vector<uint8_t>& bytes, std::vector<int>* timestamps, int* loop);
// Through the library's own readers (a file is written for them).
std::vector<Dots> ReadWithSource(const std::string& path, std::string& error);

// The animation chunks of a PNG: acTL's frames and plays, fcTL's delays in
// milliseconds, and whether every chunk's CRC is right (checked by the
// reader used on the pixels).
struct PngAnimation {
  int Frames = -1, Plays = -1;
  std::vector<double> DelaysMs;
};

PngAnimation ReadPngChunks(const std::vector<uint8_t>& bytes);

// What a shell command prints on standard output (ffprobe's findings).
std::string RunCommand(const std::string& command);

inline bool SameDepthRows(const Depth& a, const Depth& b, int y) {
  for (int r = std::max(0, y - 1); r <= std::min(a.Height - 1, y + 1); ++r)
    for (int x = 0; x < a.Width; ++x)
      if (a.Z[static_cast<std::size_t>(r) * a.Width + x] != b.Z[static_cast<std::size_t>(r) * b.Width + x]) return false;
  return true;
}

// Rows whose depth (and their neighbours', which the scaling reads) is the
// same in two frames: the share of their pixels that differ.
inline double ChangedShareOfStillRows(const Dots& a, const Dots& b, const Depth& da, const Depth& db, int* stillRows) {
  long pixels = 0, changed = 0;
  *stillRows = 0;
  for (int y = 0; y < a.Height; ++y) {
    if (!SameDepthRows(da, db, y)) continue;
    ++*stillRows;
    for (int x = 0; x < a.Width; ++x, ++pixels) changed += a.At(x, y) != b.At(x, y);
  }
  return pixels ? static_cast<double>(changed) / pixels : 0;
}

}  // namespace px::animation::test
