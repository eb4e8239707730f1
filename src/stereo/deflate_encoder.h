// Raw deflate, one piece of a stream at a time, made for the rows of a
// stereogram: they repeat one separation back, and the separation changes
// little from one run of dots to the next. Matching is greedy: a hash of the
// next four bytes finds the candidate; each block is coded with Huffman codes
// made for it, or stored when that is shorter. The first 8 KiB of a piece
// decide for all of it: stored whole, unsearched, when they would not come
// out clearly smaller coded; literals alone, unsearched, when matches would
// save them little. A piece ends on a byte boundary, with its final block or
// with an empty stored block after the last one (what a sync flush writes), so
// pieces made apart, on any thread, join into one stream. The same data
// always make the same bytes, whatever the encoder compressed before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace px::stereo {

class DeflateEncoder {
 public:
  DeflateEncoder();

  // Room enough for the piece of `size` bytes of data.
  static std::size_t Bound(std::size_t size);

  // Writes the piece for data (which may be empty) at out, which has
  // Bound(size) bytes of room; final marks its last block the stream's
  // last. Returns the bytes written. stride: the bytes of one pixel of the
  // rows (1 or 3): a match's source moves by whole pixels from the last
  // one's, so with 3 only every third position inside a match is hashed, and
  // a match found a byte or two late is extended back over the literals
  // just written: a third of the hashing for RGB rows, at the same matches.
  std::size_t Compress(const uint8_t* data, std::size_t size, bool final, uint8_t* out, int stride = 1);

 private:
  struct BlockCodes;
  std::size_t FindMatches(const uint8_t* data, std::size_t begin, std::size_t size, std::size_t stride,
                          std::size_t pause, bool more);
  uint64_t CodedBits(BlockCodes& codes);
  enum class Way { Matched, Literals, Stored };
  Way WayFor(const uint8_t* data, std::size_t bytes);
  std::size_t CompressLiterals(const uint8_t* data, std::size_t size, bool final, uint8_t* out);

  std::vector<uint32_t> Head_;     // hash of four bytes -> last position + 1
  // A literal, or a match's length and distance. Not cleared when made: a
  // band writes only the symbols it has, so a thread's fresh memory is
  // touched (and faulted in) for those alone.
  std::unique_ptr<uint32_t[]> Symbols_;
  std::size_t SymbolCount_ = 0;
  uint32_t FarthestDist_ = 0;  // the block's longest match distance
  uint32_t LitFreq_[286] = {};
  uint32_t DistFreq_[30] = {};
};

}  // namespace px::stereo
