#include "deflate_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace px::stereo {
namespace {

constexpr std::size_t Window = 32768;
constexpr std::size_t MinMatch = 4;
constexpr std::size_t MaxMatch = 258;
// A small table (16 KiB) that stays in the nearest cache: the repeats
// sought lie a few hundred bytes back, and newer positions overwrite older.
constexpr int HashBits = 12;
// Symbols a block holds before the next one starts: codes fitted to parts
// of a piece, and a bounded symbol buffer.
constexpr std::size_t BlockSymbols = 1 << 16;
constexpr std::size_t MaxStored = 65535;
// The bytes a piece's first block is looked at before the rest is searched:
// a few rows of a stereogram.
constexpr std::size_t ProbeBytes = 8192;
// Matching takes about three times as long as coding literals alone; it is
// worth that where the probe's matched block comes out at most this share of
// its literals' size. On A4 pages of waves: RGB 0.12, 16 or 6 colours
// 0.3-0.4, 4 or 3 colours 0.57-0.75; built 2 to 8 times finer 0.83-1.0.
constexpr double MatchesWorth = 0.85;

// A symbol: a literal (0-255), or 256 + a match's length with its distance
// above DistShift; a literal's distance is 0.
constexpr int DistShift = 10;
// Distances up to this have their bits looked up in a table made for each
// block; the repeats sought lie a few hundred bytes back.
constexpr uint32_t NearMax = 2048;
constexpr int EndOfBlock = 256;

// The format's length and distance codes: the first value of each, and its
// extra bits.
constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order the code length code's lengths are sent in.
constexpr uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Length (3 to 258) -> its code's index; distance - 1 -> its code, looked up
// directly below 256 and by distance / 128 above.
struct CodeTables {
  uint8_t LengthCode[MaxMatch + 1] = {};
  uint8_t NearDist[256] = {};
  uint8_t FarDist[256] = {};
  uint8_t Reversed[256] = {};  // a byte's bits in the other order
  CodeTables() {
    for (int b = 0; b < 256; ++b)
      for (int k = 0; k < 8; ++k) Reversed[b] |= static_cast<uint8_t>((b >> k & 1) << (7 - k));
    for (int c = 0; c < 29; ++c)
      for (int len = LengthBase[c]; len < LengthBase[c] + (1 << LengthExtra[c]) && len <= 258; ++len)
        LengthCode[len] = static_cast<uint8_t>(c);
    LengthCode[258] = 28;  // 258 has a code of its own, not 284's last value
    for (int c = 0; c < 30; ++c)
      for (int d = DistBase[c]; d < DistBase[c] + (1 << DistExtra[c]); ++d) {
        if (d - 1 < 256) NearDist[d - 1] = static_cast<uint8_t>(c);
        else FarDist[(d - 1) >> 7] = static_cast<uint8_t>(c);
      }
  }
  int DistCode(uint32_t dist) const { return dist - 1 < 256 ? NearDist[dist - 1] : FarDist[(dist - 1) >> 7]; }
};
const CodeTables& Tables() {
  static const CodeTables tables;
  return tables;
}

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint32_t Hash(uint32_t fourBytes) { return (fourBytes * 0x9E3779B1u) >> (32 - HashBits); }

// How far a (the later bytes) goes on as b, from `known` bytes on, up to max.
std::size_t MatchLength(const uint8_t* a, const uint8_t* b, std::size_t known, std::size_t max) {
  std::size_t n = known;
  if constexpr (std::endian::native == std::endian::little) {
    while (n + 8 <= max) {
      uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x != y) return n + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
      n += 8;
    }
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

// Bits to a byte pointer, the first bit in the lowest place, as the format
// packs them.
struct BitWriter {
  uint8_t* Out;
  uint64_t Bits = 0;
  int Count = 0;
  // len <= 57: at most 7 bits are held between calls. Writes eight bytes
  // at Out each time (the unfinished ones are written again later), so
  // that no branch depends on when a byte fills.
  void Put(uint64_t value, int len) {
    Bits |= value << Count;
    Count += len;
    std::memcpy(Out, &Bits, 8);
    Out += Count >> 3;
    Bits >>= Count & ~7;
    Count &= 7;
  }
  void Align() {
    if (Count > 0) *Out++ = static_cast<uint8_t>(Bits);
    Bits = 0;
    Count = 0;
  }
};

// data[begin, end) as stored blocks of at most 65535 bytes; last marks the
// final one the stream's last.
void PutStored(BitWriter& w, const uint8_t* data, std::size_t begin, std::size_t end, bool last) {
  std::size_t at = begin;
  do {
    const std::size_t n = std::min(end - at, MaxStored);
    w.Put(last && at + n == end ? 1 : 0, 3);
    w.Align();
    const auto len = static_cast<uint16_t>(n), nlen = static_cast<uint16_t>(~n);
    const uint8_t head[4] = {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(nlen),
                             static_cast<uint8_t>(nlen >> 8)};
    std::memcpy(w.Out, head, 4);
    std::memcpy(w.Out + 4, data + at, n);
    w.Out += 4 + n;
    at += n;
  } while (at < end);
}

// The bits of `raw` bytes as stored blocks.
uint64_t StoredBits(std::size_t raw) { return 8 * (raw + 5 * (raw / MaxStored + 1)); }

// A piece ends byte-aligned: after a piece that is not the last, or an empty
// last one, with an empty stored block (what a sync flush writes).
std::size_t EndPiece(BitWriter& w, bool final, std::size_t size, const uint8_t* out) {
  if (!final || size == 0) {
    w.Put(final ? 1 : 0, 3);
    w.Align();
    const uint8_t empty[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(w.Out, empty, 4);
    w.Out += 4;
  }
  w.Align();
  return static_cast<std::size_t>(w.Out - out);
}

// Counts of the bytes of data[begin, end), four tables in turn so that
// runs of one byte do not wait on one counter.
void CountBytes(const uint8_t* data, std::size_t begin, std::size_t end, uint32_t* freq) {
  uint32_t part[4][256] = {};
  std::size_t k = begin;
  for (; k + 4 <= end; k += 4) {
    ++part[0][data[k]];
    ++part[1][data[k + 1]];
    ++part[2][data[k + 2]];
    ++part[3][data[k + 3]];
  }
  for (; k < end; ++k) ++part[0][data[k]];
  for (int b = 0; b < 256; ++b) freq[b] = part[0][b] + part[1][b] + part[2][b] + part[3][b];
}

// Code lengths of at most limit bits for the symbols by their counts, the
// code complete (a lone symbol gets a partner), ties broken by symbol so
// the lengths depend on the counts alone.
void CodeLengths(const uint32_t* freq, int n, int limit, uint8_t* lengths) {
  // The used symbols by count, ties in symbol order: a stable radix sort of
  // the count's bits, nine at a time, from the symbols in order.
  std::array<std::pair<uint32_t, uint16_t>, 286> leaves, sorted;
  int m = 0;
  uint32_t most = 0;
  for (int s = 0; s < n; ++s) {
    lengths[s] = 0;
    if (freq[s]) {
      leaves[static_cast<std::size_t>(m++)] = {freq[s], static_cast<uint16_t>(s)};
      most = std::max(most, freq[s]);
    }
  }
  if (m < 2) {
    // Two codes of one bit: the symbol used (if any) and another.
    const int used = m == 1 ? leaves[0].second : 0;
    lengths[used] = 1;
    lengths[used == 0 ? 1 : 0] = 1;
    return;
  }
  for (int shift = 0; shift == 0 || (most >> shift) != 0; shift += 9) {
    std::array<uint16_t, 512> start{};
    for (int i = 0; i < m; ++i) ++start[leaves[static_cast<std::size_t>(i)].first >> shift & 511];
    uint16_t at = 0;
    for (uint16_t& s : start) at = static_cast<uint16_t>(at + std::exchange(s, at));
    for (int i = 0; i < m; ++i) {
      const auto leaf = leaves[static_cast<std::size_t>(i)];
      sorted[start[leaf.first >> shift & 511]++] = leaf;
    }
    std::copy(sorted.begin(), sorted.begin() + m, leaves.begin());
  }
  // Huffman's tree built from two queues, the leaves and the merged nodes,
  // both in order of weight; then each node's depth from its parent's. (Not
  // cleared: every entry read is written first.)
  std::array<uint32_t, 2 * 286> weight;
  std::array<uint16_t, 2 * 286> parent;
  for (int i = 0; i < m; ++i) weight[static_cast<std::size_t>(i)] = leaves[static_cast<std::size_t>(i)].first;
  int leaf = 0, node = m;
  auto take = [&](int made) {
    if (leaf < m && (node >= made || weight[static_cast<std::size_t>(leaf)] <= weight[static_cast<std::size_t>(node)]))
      return leaf++;
    return node++;
  };
  for (int made = m; made < 2 * m - 1; ++made) {
    const int a = take(made), b = take(made);
    weight[static_cast<std::size_t>(made)] = weight[static_cast<std::size_t>(a)] + weight[static_cast<std::size_t>(b)];
    parent[static_cast<std::size_t>(a)] = parent[static_cast<std::size_t>(b)] = static_cast<uint16_t>(made);
  }
  std::array<uint16_t, 2 * 286> depth;
  depth[static_cast<std::size_t>(2 * m - 2)] = 0;  // the root
  std::array<int, 16> count{};
  for (int k = 2 * m - 3; k >= 0; --k) {
    depth[static_cast<std::size_t>(k)] = static_cast<uint16_t>(depth[parent[static_cast<std::size_t>(k)]] + 1);
    if (k < m) ++count[std::min<std::size_t>(depth[static_cast<std::size_t>(k)], static_cast<std::size_t>(limit))];
  }
  // Leaves deeper than the limit were put at it; while the code is
  // over-full, one leaf at the limit becomes the partner of a shallower
  // leaf moved one level down (each such step takes exactly one unit of the
  // limit's level off the Kraft sum).
  long kraft = 0;
  for (int len = 1; len <= limit; ++len) kraft += static_cast<long>(count[static_cast<std::size_t>(len)]) << (limit - len);
  for (; kraft > (1L << limit); --kraft) {
    int bits = limit - 1;
    while (count[static_cast<std::size_t>(bits)] == 0) --bits;
    --count[static_cast<std::size_t>(bits)];
    count[static_cast<std::size_t>(bits) + 1] += 2;
    --count[static_cast<std::size_t>(limit)];
  }
  // The rarest symbols take the longest codes.
  int i = 0;
  for (int len = limit; len >= 1; --len)
    for (int k = 0; k < count[static_cast<std::size_t>(len)]; ++k)
      lengths[leaves[static_cast<std::size_t>(i++)].second] = static_cast<uint8_t>(len);
}

// Canonical codes for the lengths, bit-reversed for the writer.
void CanonicalCodes(const uint8_t* lengths, int n, uint16_t* codes) {
  const CodeTables& t = Tables();
  int count[16] = {};
  for (int s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  int next[16] = {};
  for (int len = 1, code = 0; len < 16; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (int s = 0; s < n; ++s) {
    const int len = lengths[s];
    if (!len) continue;
    const uint32_t code = static_cast<uint32_t>(next[len]++);
    const uint32_t reversed = static_cast<uint32_t>(t.Reversed[code & 0xFF]) << 8 | t.Reversed[code >> 8];
    codes[s] = static_cast<uint16_t>(reversed >> (16 - len));
  }
}

}  // namespace

// A block's Huffman codes, and the code length sequence that describes them.
struct DeflateEncoder::BlockCodes {
  uint8_t LitLen[286] = {}, Dist[30] = {}, Cl[19] = {};
  uint16_t LitCode[286] = {}, DistCode[30] = {}, ClCode[19] = {};
  int Lits = 257, Dists = 1, Cls = 4;
  // The code length sequence, run-length coded: symbol | extra value << 8.
  std::array<uint16_t, 286 + 30> Runs{};
  int RunCount = 0;

  void Build(const uint32_t* litFreq, const uint32_t* distFreq) {
    CodeLengths(litFreq, 286, 15, LitLen);
    CodeLengths(distFreq, 30, 15, Dist);
    Lits = 286;
    while (Lits > 257 && LitLen[Lits - 1] == 0) --Lits;
    Dists = 30;
    while (Dists > 1 && Dist[Dists - 1] == 0) --Dists;
    uint8_t all[286 + 30];
    std::memcpy(all, LitLen, static_cast<std::size_t>(Lits));
    std::memcpy(all + Lits, Dist, static_cast<std::size_t>(Dists));
    const int total = Lits + Dists;
    uint32_t clFreq[19] = {};
    RunCount = 0;
    auto emit = [&](int symbol, int extra) {
      Runs[static_cast<std::size_t>(RunCount++)] = static_cast<uint16_t>(symbol | extra << 8);
      ++clFreq[symbol];
    };
    for (int i = 0; i < total;) {
      const uint8_t len = all[i];
      int run = 1;
      while (i + run < total && all[i + run] == len) ++run;
      i += run;
      if (len == 0) {
        for (; run >= 11; run -= std::min(run, 138)) emit(18, std::min(run, 138) - 11);
        if (run >= 3) {
          emit(17, run - 3);
          run = 0;
        }
      } else {
        emit(len, 0);
        --run;
        for (; run >= 3; run -= std::min(run, 6)) emit(16, std::min(run, 6) - 3);
      }
      for (; run > 0; --run) emit(len, 0);
    }
    CodeLengths(clFreq, 19, 7, Cl);
    Cls = 19;
    while (Cls > 4 && Cl[CodeLengthOrder[Cls - 1]] == 0) --Cls;
  }

  // The codes of the lengths Build made: only a block that is written
  // needs them.
  void MakeCodes() {
    CanonicalCodes(LitLen, 286, LitCode);
    CanonicalCodes(Dist, 30, DistCode);
    CanonicalCodes(Cl, 19, ClCode);
  }

  static int RunExtraBits(int symbol) { return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0; }

  // Bits of the block's header, after the three of its type.
  uint64_t HeaderBits() const {
    uint64_t bits = 5 + 5 + 4 + 3 * static_cast<uint64_t>(Cls);
    for (int r = 0; r < RunCount; ++r) {
      const int symbol = Runs[static_cast<std::size_t>(r)] & 0xFF;
      bits += Cl[symbol] + static_cast<uint64_t>(RunExtraBits(symbol));
    }
    return bits;
  }

  // A block coded with these codes begins: its type, then the header.
  void Start(BitWriter& w, bool last) {
    w.Put(last ? 1 : 0, 1);
    w.Put(2, 2);  // dynamic Huffman codes
    MakeCodes();
    WriteHeader(w);
  }

  void WriteHeader(BitWriter& w) const {
    w.Put(static_cast<uint32_t>(Lits - 257), 5);
    w.Put(static_cast<uint32_t>(Dists - 1), 5);
    w.Put(static_cast<uint32_t>(Cls - 4), 4);
    for (int k = 0; k < Cls; ++k) w.Put(Cl[CodeLengthOrder[k]], 3);
    for (int r = 0; r < RunCount; ++r) {
      const int symbol = Runs[static_cast<std::size_t>(r)] & 0xFF;
      w.Put(ClCode[symbol], Cl[symbol]);
      if (const int extra = RunExtraBits(symbol)) w.Put(Runs[static_cast<std::size_t>(r)] >> 8, extra);
    }
  }
};

DeflateEncoder::DeflateEncoder()
    : Head_(std::size_t{1} << HashBits), Symbols_(new uint32_t[BlockSymbols + MinMatch]) {}

std::size_t DeflateEncoder::Bound(std::size_t size) {
  // Every block is no longer than stored; stored costs 5 bytes a 65535 and
  // one to align, blocks start at least every BlockSymbols bytes, and the
  // piece ends with 5 bytes more.
  const std::size_t blocks = size / BlockSymbols + 1;
  return size + 5 * (size / MaxStored + 1) + 6 * blocks + 16;
}

// Greedy matches from begin until the data or the block's symbols run out,
// or until a symbol starts at or after pause; returns where the block's data
// end. With more, the block's symbols so far go on: a block found in two
// calls is the block found in one.
std::size_t DeflateEncoder::FindMatches(const uint8_t* data, std::size_t begin, std::size_t size, std::size_t stride,
                                        std::size_t pause, bool more) {
  const CodeTables& t = Tables();
  if (!more) {
    std::fill(std::begin(LitFreq_), std::end(LitFreq_), 0u);
    std::fill(std::begin(DistFreq_), std::end(DistFreq_), 0u);
    SymbolCount_ = 0;
    FarthestDist_ = 0;
  }
  uint32_t farthest = FarthestDist_;
  uint32_t* const head = Head_.data();
  uint32_t* const first = Symbols_.get();
  uint32_t* symbol = first + SymbolCount_;
  uint32_t* const full = first + BlockSymbols;
  std::size_t i = begin;
  const std::size_t stop = size >= MinMatch ? size - MinMatch + 1 : 0;  // the first position without four bytes
  while (i < stop && symbol < full && i < pause) {
    const uint32_t here = Load32(data + i);
    uint32_t& slot = head[Hash(here)];
    const std::size_t seen = slot;
    slot = static_cast<uint32_t>(i + 1);
    // The hash's candidate: where the separation changes, the match moves
    // to another distance, and the hash knows it. (A second try at the last
    // match's distance made pictures at most 0.05 % smaller, and cost every
    // literal a comparison.)
    std::size_t dist = 0;
    if (seen && i - (seen - 1) <= Window && Load32(data + seen - 1) == here) dist = i - (seen - 1);
    if (!dist) {
      *symbol++ = data[i];
      ++LitFreq_[data[i]];
      ++i;
      continue;
    }
    if (stride > 1) {
      // Hashed a pixel apart, a match may be found a byte or two after it
      // starts: the literals just written before it are taken back into it.
      while (symbol > first && (symbol[-1] >> DistShift) == 0 && i > dist && data[i - 1] == data[i - 1 - dist]) {
        --symbol;
        --LitFreq_[data[i - 1]];
        --i;
      }
    }
    const std::size_t len = MatchLength(data + i, data + i - dist, MinMatch, std::min(MaxMatch, size - i));
    *symbol++ = static_cast<uint32_t>(dist) << DistShift | static_cast<uint32_t>(256 + len);
    farthest = std::max(farthest, static_cast<uint32_t>(dist));
    ++LitFreq_[257 + t.LengthCode[len]];
    ++DistFreq_[t.DistCode(static_cast<uint32_t>(dist))];
    // The positions inside the match are hashed too (a pixel apart): where
    // the separation changes, the next match starts a little way from this
    // one's source.
    const std::size_t end = i + len;
    for (std::size_t j = i + stride, hashed = std::min(end, stop); j < hashed; j += stride)
      head[Hash(Load32(data + j))] = static_cast<uint32_t>(j + 1);
    i = end;
  }
  if (i >= stop && i < pause) {
    // The last few bytes, too few for a match, end the piece's data.
    for (; i < size; ++i) {
      *symbol++ = data[i];
      ++LitFreq_[data[i]];
    }
  }
  SymbolCount_ = static_cast<std::size_t>(symbol - first);
  FarthestDist_ = farthest;
  return i;
}

// The bits of the block found so far coded with codes made for it (built
// into codes), its header and end included.
uint64_t DeflateEncoder::CodedBits(BlockCodes& codes) {
  LitFreq_[EndOfBlock] = 1;
  codes.Build(LitFreq_, DistFreq_);
  uint64_t bits = codes.HeaderBits();
  for (int s = 0; s < 286; ++s) {
    const uint64_t extra = s >= 257 ? LengthExtra[s - 257] : 0;
    bits += static_cast<uint64_t>(LitFreq_[s]) * (codes.LitLen[s] + extra);
  }
  for (int s = 0; s < 30; ++s) bits += static_cast<uint64_t>(DistFreq_[s]) * (codes.Dist[s] + DistExtra[s]);
  return bits;
}

// How the probe, the first `bytes` of the piece with the block's symbols
// found for them, says the piece is best written.
DeflateEncoder::Way DeflateEncoder::WayFor(const uint8_t* data, std::size_t bytes) {
  BlockCodes matched;
  const double withMatches = static_cast<double>(CodedBits(matched));
  if (withMatches >= 0.95 * 8.0 * static_cast<double>(bytes)) return Way::Stored;
  // Matches over three quarters of the bytes or more (palette and RGB
  // stereograms: 82-93 %) are worth their time whatever literals alone
  // would come to; that estimate costs a set of codes, which RGB bands of 17
  // rows felt.
  uint64_t literals = 0;
  for (int b = 0; b < 256; ++b) literals += LitFreq_[b];
  if (4 * literals < bytes) return Way::Matched;
  uint32_t litFreq[286] = {}, distFreq[30] = {};
  CountBytes(data, 0, bytes, litFreq);
  litFreq[EndOfBlock] = 1;
  BlockCodes literal;
  literal.Build(litFreq, distFreq);
  uint64_t literalBits = literal.HeaderBits();
  for (int b = 0; b < 256; ++b) literalBits += static_cast<uint64_t>(litFreq[b]) * literal.LitLen[b];
  return withMatches >= MatchesWorth * static_cast<double>(literalBits) ? Way::Literals : Way::Matched;
}

// The piece as literals alone, in blocks of BlockSymbols bytes, each coded
// with codes made for its bytes or stored when that is shorter.
std::size_t DeflateEncoder::CompressLiterals(const uint8_t* data, std::size_t size, bool final, uint8_t* out) {
  BitWriter w{out};
  std::fill(std::begin(DistFreq_), std::end(DistFreq_), 0u);
  for (std::size_t begin = 0; begin < size;) {
    const std::size_t end = std::min(size, begin + BlockSymbols);
    const bool lastBlock = final && end == size;
    std::fill(std::begin(LitFreq_), std::end(LitFreq_), 0u);
    CountBytes(data, begin, end, LitFreq_);
    BlockCodes codes;
    const uint64_t bits = CodedBits(codes);
    if (bits >= StoredBits(end - begin)) {
      PutStored(w, data, begin, end, lastBlock);
    } else {
      codes.Start(w, lastBlock);
      uint32_t lit[256];  // code in the low 24 bits, its length above
      uint8_t longest = 0;
      for (int b = 0; b < 256; ++b) {
        lit[b] = codes.LitCode[b] | static_cast<uint32_t>(codes.LitLen[b]) << 24;
        longest = std::max(longest, codes.LitLen[b]);
      }
      const auto two = [&](std::size_t k) {
        const uint32_t a = lit[data[k]], b = lit[data[k + 1]];
        const int an = static_cast<int>(a >> 24);
        return std::pair{(a & 0xFFFFFF) | static_cast<uint64_t>(b & 0xFFFFFF) << an, an + static_cast<int>(b >> 24)};
      };
      std::size_t k = begin;
      if (longest <= 14) {
        // Four codes of at most 14 bits fit one write.
        for (; k + 4 <= end; k += 4) {
          const auto [ab, abn] = two(k);
          const auto [cd, cdn] = two(k + 2);
          w.Put(ab | cd << abn, abn + cdn);
        }
      }
      for (; k + 2 <= end; k += 2) {
        const auto [ab, abn] = two(k);
        w.Put(ab, abn);
      }
      if (k < end) w.Put(lit[data[k]] & 0xFFFFFF, static_cast<int>(lit[data[k]] >> 24));
      w.Put(codes.LitCode[EndOfBlock], codes.LitLen[EndOfBlock]);
    }
    begin = end;
  }
  return EndPiece(w, final, size, out);
}

std::size_t DeflateEncoder::Compress(const uint8_t* data, std::size_t size, bool final, uint8_t* out, int stride) {
  BitWriter w{out};
  std::fill(Head_.begin(), Head_.end(), 0u);
  const CodeTables& t = Tables();
  std::size_t begin = 0;
  const std::size_t step = stride > 1 ? static_cast<std::size_t>(stride) : 1;
  while (begin < size) {
    std::size_t end = 0;
    bool store = false;
    if (begin == 0 && size >= 2 * ProbeBytes) {
      // The first bytes tell whether the piece is worth coding at all:
      // rows whose dots carry their full information and repeat at shifts
      // that are not whole bytes (an anaglyph's four colours) are stored
      // whole, not searched for matches that are not there.
      // Rows whose matches are short and few (black and white built finer
      // and averaged: five greys of nearly random dots) take three times
      // as long with matching for a few per cent less: literals alone.
      end = FindMatches(data, 0, size, step, ProbeBytes, false);
      const Way way = WayFor(data, end);
      if (way == Way::Literals) return CompressLiterals(data, size, final, out);
      store = way == Way::Stored;
      end = store ? size : FindMatches(data, end, size, step, size, true);
    } else {
      end = FindMatches(data, begin, size, step, size, false);
    }
    const bool lastBlock = final && end == size;
    BlockCodes codes;
    const uint64_t bits = store ? 0 : CodedBits(codes);
    if (store || bits >= StoredBits(end - begin)) {
      PutStored(w, data, begin, end, lastBlock);
    } else {
      codes.Start(w, lastBlock);
      // A symbol's bits, code and extra bits, from tables made for the
      // block (bits in the low 24, their count above), a literal's distance
      // part empty: one write a symbol, and no branch on its kind.
      uint32_t lit[256 + MaxMatch + 1], near[NearMax + 1];
      for (int s = 0; s < 256; ++s) lit[s] = codes.LitCode[s] | static_cast<uint32_t>(codes.LitLen[s]) << 24;
      for (std::size_t len = MinMatch; len <= MaxMatch; ++len) {
        const int lc = t.LengthCode[len];
        const int n = codes.LitLen[257 + lc];
        lit[256 + len] = (codes.LitCode[257 + lc] | static_cast<uint32_t>(len - LengthBase[lc]) << n) |
                         static_cast<uint32_t>(n + LengthExtra[lc]) << 24;
      }
      near[0] = 0;
      for (uint32_t d = 1, top = std::min(FarthestDist_, NearMax); d <= top; ++d) {
        const int dc = t.DistCode(d);
        const int n = codes.Dist[dc];
        near[d] = (codes.DistCode[dc] | (d - DistBase[dc]) << n) | static_cast<uint32_t>(n + DistExtra[dc]) << 24;
      }
      // Locals: the writer's stores could change the members for the
      // compiler, which read them again for every symbol.
      const uint32_t* const symbols = Symbols_.get();
      const std::size_t count = SymbolCount_;
      for (std::size_t k = 0; k < count; ++k) {
        const uint32_t symbol = symbols[k];
        const uint32_t a = lit[symbol & ((1u << DistShift) - 1)];
        const int an = static_cast<int>(a >> 24);
        const uint32_t dist = symbol >> DistShift;
        if (dist <= NearMax) {
          const uint32_t b = near[dist];
          w.Put((a & 0xFFFFFF) | static_cast<uint64_t>(b & 0xFFFFFF) << an, an + static_cast<int>(b >> 24));
        } else {
          // Far: up to 28 bits of code and extra bits, more than a table
          // entry holds.
          const int dc = t.DistCode(dist);
          const uint64_t b = codes.DistCode[dc] | static_cast<uint64_t>(dist - DistBase[dc]) << codes.Dist[dc];
          w.Put((a & 0xFFFFFF) | b << an, an + codes.Dist[dc] + DistExtra[dc]);
        }
      }
      w.Put(codes.LitCode[EndOfBlock], codes.LitLen[EndOfBlock]);
    }
    begin = end;
  }
  return EndPiece(w, final, size, out);
}

}  // namespace px::stereo
