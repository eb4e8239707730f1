// Arbitrary bytes deflated by the band encoder in two pieces made apart (the
// first closed by a sync flush, the second final) and inflated by zlib: the
// stream must be valid, end where it says, and give back the bytes.
//
// Input: byte 0's high nibble repeats the rest that many times more (long
// matches, several blocks), its low nibble places the split between pieces
// in sixteenths; an odd input's second piece is hashed three bytes apart
// (RGB rows).
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "stereo/deflate_encoder.h"

using px::fuzz::Require;
using px::stereo::DeflateEncoder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> data;
  for (int k = 0; k <= bytes[0] >> 4; ++k) data.insert(data.end(), bytes + 1, bytes + size);
  const std::size_t split = data.size() * (bytes[0] & 15) / 16;

  static DeflateEncoder encoder;  // reused, as a thread reuses its own
  std::vector<uint8_t> stream(DeflateEncoder::Bound(split) + DeflateEncoder::Bound(data.size() - split));
  const std::size_t first = encoder.Compress(data.data(), split, false, stream.data());
  Require(first >= 4 && stream[first - 2] == 0xFF && stream[first - 1] == 0xFF, "a piece ends with a sync flush");
  const int stride = size % 2 ? 3 : 1;
  const std::size_t total =
      first + encoder.Compress(data.data() + split, data.size() - split, true, stream.data() + first, stride);

  z_stream z{};
  Require(inflateInit2(&z, -15) == Z_OK, "inflateInit2");
  std::vector<uint8_t> back(data.size() + 1);
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(total);
  z.next_out = back.data();
  z.avail_out = static_cast<uInt>(back.size());
  const int rc = inflate(&z, Z_FINISH);
  Require(rc == Z_STREAM_END, "the stream inflates to its end");
  Require(z.avail_in == 0, "nothing follows the last block");
  back.resize(back.size() - z.avail_out);
  inflateEnd(&z);
  Require(back == data, "the bytes come back");
  return 0;
}
