// Arbitrary bytes as the depth image of rlekit encode: the PNG, PGM/PPM and
// JPEG readers, then the resampling to depth samples and the encoder, as the
// encode command runs them.
//
// Properties: a read either fails with a reason or gives an image whose size
// matches its samples, with every level in 0..1; the depth samples are 0..63;
// the encoded file decodes back to the same samples.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "rlekit/image_io.h"
#include "rle/rle_decode.h"
#include "rlekit/rle_encode.h"

namespace {

using px::fuzz::Require;

px::fuzz::ScratchDir& Dir() {
  static px::fuzz::ScratchDir dir("image");
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = Dir() / "depth.img";
  px::fuzz::WriteHostFile(path, data, size);
  px::image::GreyImage image;
  std::string error;
  if (!px::image::ReadGreyImage(path, image, error)) {
    Require(!error.empty(), "a failed read without a reason");
    return 0;
  }
  Require(image.Width > 0 && image.Height > 0, "an image without pixels was read");
  Require(image.Level.size() == static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height),
          "the image size does not match its samples");
  Require(image.Max >= 1, "no grey range");
  for (uint16_t v : image.Level) Require(v <= image.Max, "a grey level above the maximum");

  // The smallest grid encode makes (H = V = 128) keeps each input fast.
  const int w = 4, h = 4;
  const std::vector<uint8_t> depth = px::rlekit::ResampleToDepth(image, w, h);
  Require(depth.size() == static_cast<std::size_t>(w * h), "resampling gave the wrong number of samples");
  for (uint8_t d : depth) Require(d <= 63, "a depth sample above 63");

  px::rlekit::DepthGrid grid{w, h, depth};
  px::rlekit::EncodeResult encoded;
  if (!px::rlekit::EncodeRle(grid, "Fuzz", 512 / w, 512 / h, encoded, error)) return 0;
  const px::rle::DecodedRle back = px::rle::DecodeRle(encoded.Bytes);
  Require(back.WellFormed() && back.Checksum.Valid(), "the encoder wrote a file outside the format");
  Require(back.Lines.size() == static_cast<std::size_t>(h), "the encoded file has the wrong number of lines");
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 512; ++x)
      Require(back.Lines[y][x] == depth[y * w + x / (512 / w)], "the encoded file decodes to other depths");
  return 0;
}
