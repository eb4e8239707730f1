// Numbered still pictures, one file a frame: "frames/f%04d.png" gives
// frames/f0000.png, f0001.png, ... Each is written with the generator's own
// PNG or PNM encoder, encoded and written on the frame's thread, and appears
// complete or not at all; the frames are counted in order.
#include <algorithm>
#include <cctype>

#include "animation/frame_pattern.h"
#include "animation/writers.h"

namespace px::animation {
namespace {

class NumberedWriter : public AnimationWriter {
 public:
  NumberedWriter(FramePattern pattern, const AnimationInfo& info, OpenOutput open, bool png)
      : Pattern_(std::move(pattern)), Info_(info), Open_(std::move(open)), Png_(png) {}

  bool Begin(std::string&) override { return true; }

  void Encode(const uint8_t* pixels, int index, EncodedFrame& out) const override {
    out.Index = index;
    out.Error.clear();
    stereo::RasterInfo raster;
    raster.Width = Info_.Width;
    raster.Height = Info_.Height;
    raster.Format = Info_.Format;
    const auto encoder = Png_ ? stereo::MakePngEncoder(raster) : stereo::MakePnmEncoder(raster);
    out.Bytes = encoder->Header();
    stereo::EncodedBand band;
    encoder->EncodeBand(pixels, Info_.Height, true, band);
    encoder->Account(band);
    out.Bytes.insert(out.Bytes.end(), band.Bytes.begin(), band.Bytes.end());
    const std::vector<uint8_t> trailer = encoder->Trailer();
    out.Bytes.insert(out.Bytes.end(), trailer.begin(), trailer.end());
    // Each frame is a file of its own, so it is written and committed here,
    // on the frame's thread: a commit waits for the disk, and one after
    // another on the writing thread they would bound the rate.
    const std::string name = Pattern_.Name(index);
    std::unique_ptr<OutputTarget> target = Open_(name, out.Error);
    if (!target) return;
    if (!out.Bytes.empty() && !target->Write(out.Bytes.data(), out.Bytes.size())) {
      out.Error = target->WriteError();
      if (out.Error.empty()) out.Error = "cannot write '" + name + "'";
      return;
    }
    target->Commit(out.Error);
    out.Bytes.clear();
  }

  bool Put(EncodedFrame& frame, std::string& error) override {
    if (!frame.Error.empty()) {
      error = frame.Error;
      return false;
    }
    ++Put_;
    return true;
  }

  bool Finish(std::string& error) override {
    if (Put_ == 0) {
      error = "no frames were written to '" + Pattern_.Pattern() + "'";
      return false;
    }
    return true;
  }

 private:
  FramePattern Pattern_;
  AnimationInfo Info_;
  OpenOutput Open_;
  bool Png_;
  int Put_ = 0;
};

}  // namespace

std::unique_ptr<AnimationWriter> MakeNumberedWriter(const std::string& pattern, const AnimationInfo& info,
                                                    OpenOutput open, std::string& error) {
  FramePattern parsed;
  if (!parsed.Parse(pattern, error)) return nullptr;
  // The still format by the extension of the names.
  std::string ext = parsed.Name(0);
  const std::size_t dot = ext.find_last_of('.');
  ext = dot == std::string::npos ? "" : ext.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool rgb = info.Format == stereo::PixelFormat::Rgb8;
  if (ext == "png") return std::make_unique<NumberedWriter>(std::move(parsed), info, std::move(open), true);
  if (ext == "pnm" || ext == (rgb ? "ppm" : "pgm"))
    return std::make_unique<NumberedWriter>(std::move(parsed), info, std::move(open), false);
  if (ext == "pgm" || ext == "ppm") {
    error = "'" + pattern + "': these frames are " + (rgb ? "in colour: name them .ppm" : "grey: name them .pgm");
    return nullptr;
  }
  error = "cannot tell which pictures '" + pattern + "' asks for: name the frames .png, .pgm or .ppm";
  return nullptr;
}

}  // namespace px::animation
