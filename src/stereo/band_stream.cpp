#include "stereo/band_stream.h"

#include <libdeflate.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "deflate_encoder.h"

namespace px::stereo {
namespace {

// An empty stored block, not the last: what a sync flush ends with, and a
// way to lengthen a byte-aligned stream by 5 bytes without changing what it
// holds.
constexpr uint8_t EmptyBlock[5] = {0x00, 0x00, 0x00, 0xFF, 0xFF};
// The same block marked as the stream's last.
constexpr uint8_t FinalEmptyBlock[5] = {0x01, 0x00, 0x00, 0xFF, 0xFF};

// Empty blocks that bring length (plus extra bytes to follow) to a multiple
// of alignment; 5 is 1 modulo 4, so at most 3 are needed.
int PaddingBlocks(std::size_t length, std::size_t extra, int alignment) {
  int k = 0;
  while ((length + extra + 5 * static_cast<std::size_t>(k)) % static_cast<std::size_t>(alignment) != 0) ++k;
  return k;
}

// Indices of bits each (1, 2 or 4), packed from the high bits down, the last
// byte padded with zeros.
void PackIndices(const uint8_t* src, int w, int bits, uint8_t* dst) {
  const int per = 8 / bits;
  int x = 0;
#ifdef __SSE2__
  if (bits == 4) {
    // Sixteen pairs at a time: each 16-bit lane holds a pair (the left
    // pixel low), made left << 4 | right, and the lanes narrowed to bytes.
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; x + 32 <= w; x += 32, dst += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 16));
      const __m128i pa = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(a, low), 4), _mm_srli_epi16(a, 8));
      const __m128i pb = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b, low), 4), _mm_srli_epi16(b, 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(pa, pb));
    }
  }
#endif
  if (bits == 4)
    for (; x + 2 <= w; x += 2) *dst++ = static_cast<uint8_t>(src[x] << 4 | src[x + 1]);
  else if (bits == 2)
    for (; x + 4 <= w; x += 4)
      *dst++ = static_cast<uint8_t>(src[x] << 6 | src[x + 1] << 4 | src[x + 2] << 2 | src[x + 3]);
  for (; x < w; x += per) {
    uint8_t b = 0;
    for (int k = 0; k < per; ++k) b = static_cast<uint8_t>(b << bits | (x + k < w ? src[x + k] : 0));
    *dst++ = b;
  }
}

// Data as stored deflate blocks of at most 65535 bytes, the last of them
// marked final when final is set: what deflate writes at level 0 for a
// fresh stream flushed at the end. Returns the end of the written bytes.
uint8_t* StoreBlocks(const uint8_t* data, std::size_t size, bool final, uint8_t* out) {
  constexpr std::size_t MaxStored = 65535;
  do {
    const std::size_t n = std::min(size, MaxStored);
    size -= n;
    *out++ = final && size == 0 ? 1 : 0;
    const auto len = static_cast<uint16_t>(n), nlen = static_cast<uint16_t>(~n);
    const uint8_t head[4] = {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(nlen),
                             static_cast<uint8_t>(nlen >> 8)};
    std::memcpy(out, head, 4);
    std::memcpy(out + 4, data, n);
    out += 4 + n;
    data += n;
  } while (size > 0);
  return out;
}

// The thread's encoder, kept with its band from one band to the next, and
// the room it compresses into: as large as the data may need, it is touched
// once per thread; the band's own bytes then take just what was made (a
// quarter of it, often), so fresh output buffers cost few page faults.
struct BandCodec {
  DeflateEncoder Encoder;
  std::unique_ptr<uint8_t[]> Room;  // not cleared: only what is written is touched
  std::size_t RoomSize = 0;
};
BandCodec& Codec(EncodedBand& band) {
  if (!band.Codec) band.Codec = std::make_shared<BandCodec>();
  return *static_cast<BandCodec*>(band.Codec.get());
}

// The Adler-32 of two pieces of data one after the other, from the checks
// of each and the second's length: the first sum grows by the second's
// bytes, the second sum by the second's and by the first's first sum (less
// its starting 1) once for every byte of the second.
uint32_t CombineAdler(uint32_t first, uint32_t second, std::size_t secondLength) {
  constexpr uint64_t Base = 65521;
  const uint64_t a1 = first & 0xFFFF, b1 = first >> 16, a2 = second & 0xFFFF, b2 = second >> 16;
  const uint64_t a = (a1 + a2 + Base - 1) % Base;
  const uint64_t b = (b1 + b2 + (secondLength % Base) * ((a1 + Base - 1) % Base)) % Base;
  return static_cast<uint32_t>(b << 16 | a);
}

}  // namespace

BandStream::BandStream(const RasterInfo& info, int alignment) : Info_(info), Alignment_(alignment < 1 ? 1 : alignment) {
  const auto w = static_cast<std::size_t>(info.Width > 0 ? info.Width : 0);
  switch (info.Format) {
    case PixelFormat::Bilevel: RowBytes_ = (w + 7) / 8; break;
    case PixelFormat::Grey8: RowBytes_ = w; break;
    case PixelFormat::Rgb8: RowBytes_ = w * 3; break;
    case PixelFormat::Indexed: RowBytes_ = (w * static_cast<std::size_t>(BitsPerComponent()) + 7) / 8; break;
  }
}

int BandStream::Colours() const { return Info_.Format == PixelFormat::Rgb8 ? 3 : 1; }

int BandStream::BitsPerComponent() const {
  switch (Info_.Format) {
    case PixelFormat::Bilevel: return 1;
    case PixelFormat::Indexed: return IndexBits(Info_.Palette.size());
    default: return 8;
  }
}

std::vector<uint8_t> BandStream::Head() const {
  // Deflate, 32 KiB window, no dictionary, the fastest level.
  std::vector<uint8_t> head = {0x78, 0x01};
  for (int k = PaddingBlocks(head.size(), 0, Alignment_); k > 0; --k)
    head.insert(head.end(), EmptyBlock, EmptyBlock + 5);
  return head;
}

void BandStream::PackRow(const uint8_t* src, int row, std::vector<uint8_t>& raw) const {
  // Filter type 0 (none) on every row: the dots are random, prediction
  // gains nothing.
  const std::size_t lineBytes = RowBytes_ + 1;
  const std::size_t end = lineBytes * (static_cast<std::size_t>(row) + 1);
  if (raw.size() < end) raw.resize(end);
  uint8_t* line = raw.data() + end - lineBytes;
  const int w = Info_.Width;
  line[0] = 0;
  const int bits = BitsPerComponent();
  if (bits == 8) {
    std::memcpy(line + 1, src, RowBytes_);
    return;
  }
  if (Info_.Format == PixelFormat::Indexed) {
    PackIndices(src, w, bits, line + 1);
    return;
  }
  // Eight pixels to a byte, the leftmost in the high bit.
  uint8_t* dst = line + 1;
  int x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The eight low bits of eight pixels read as one word, gathered into its
    // top byte by one multiplication: pixel k's bit lands at 7 - k, and the
    // partial products never carry into that byte.
    for (; x + 8 <= w; x += 8) {
      uint64_t v = 0;
      std::memcpy(&v, src + x, 8);
      *dst++ = static_cast<uint8_t>(((v & 0x0101010101010101u) * 0x8040201008040201u) >> 56);
    }
  }
  for (; x + 8 <= w; x += 8) {
    uint8_t b = 0;
    for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | (src[x + k] & 1));
    *dst++ = b;
  }
  if (x < w) {
    uint8_t b = 0;
    for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | (x + k < w ? src[x + k] & 1 : 0));
    *dst = b;
  }
}

void BandStream::Compress(const uint8_t* pixels, int rows, bool last, EncodedBand& band, std::vector<uint8_t>& out,
                          std::size_t front) const {
  std::vector<uint8_t>& raw = band.Raw;
  const std::size_t pixelRow = static_cast<std::size_t>(Info_.Width) * BytesPerPixel(Info_.Format);
  if (pixels)
    for (int y = 0; y < rows; ++y) PackRow(pixels + pixelRow * static_cast<std::size_t>(y), y, raw);
  raw.resize((RowBytes_ + 1) * static_cast<std::size_t>(rows));
  band.RawLength = raw.size();
  band.Check = libdeflate_adler32(1, raw.data(), raw.size());

  // An aligned stream ends on an empty final block after the padding, so
  // its last band is flushed like the others.
  const bool finish = last && Alignment_ == 1;
  std::size_t end = 0;
  if (BitsPerComponent() == 1) {
    // Random black and white dots carry a full bit of information each (and
    // repeat at shifts that are not whole bytes), so they are stored, framed
    // here as deflate frames them, and a sync flush's empty block after:
    // no compressor state is needed for them.
    const std::size_t blocks = raw.size() / 65535 + 1;
    out.resize(front + raw.size() + 5 * blocks + 5 + 4 * 5 + 5);
    uint8_t* at = StoreBlocks(raw.data(), raw.size(), finish, out.data() + front);
    if (!finish) {
      std::memcpy(at, EmptyBlock, 5);
      at += 5;
    }
    end = static_cast<std::size_t>(at - out.data());
  } else {
    // Rows that repeat one separation back: what the encoder is made for.
    BandCodec& codec = Codec(band);
    if (codec.RoomSize < DeflateEncoder::Bound(raw.size())) {
      codec.RoomSize = DeflateEncoder::Bound(raw.size());
      codec.Room.reset(new uint8_t[codec.RoomSize]);
    }
    const std::size_t made = codec.Encoder.Compress(raw.data(), raw.size(), finish, codec.Room.get(), Colours());
    out.resize(front + made + 4 * 5 + 5);
    std::memcpy(out.data() + front, codec.Room.get(), made);
    end = front + made;
  }
  if (Alignment_ > 1) {
    for (int k = PaddingBlocks(end - front, last ? 5 : 0, Alignment_); k > 0; --k, end += 5)
      std::memcpy(out.data() + end, EmptyBlock, 5);
    if (last) {
      std::memcpy(out.data() + end, FinalEmptyBlock, 5);
      end += 5;
    }
  }
  out.resize(end);
}

void BandStream::Add(const EncodedBand& band) {
  Adler_ = CombineAdler(Adler_, band.Check, band.RawLength);
}

std::array<uint8_t, 4> BandStream::Tail() const {
  return {static_cast<uint8_t>(Adler_ >> 24), static_cast<uint8_t>(Adler_ >> 16), static_cast<uint8_t>(Adler_ >> 8),
          static_cast<uint8_t>(Adler_)};
}

}  // namespace px::stereo
