/*
 * Decodes the bytes of an .RLE picture into depth lines and gathers what is wrong with them.
 * DecodeRle reads the title and the repeats, reduces the body to values and passes them to
 * BodyDecoder, which fills the same DecodedRle. Faults in the header end the work before the body
 * is decoded, because the line buffer depends on a horizontal repeat that divides 512. Notes
 * record oddities that are not faults.
 */
#include "rlekit/rle_decode.h"

#include <cstddef>

namespace px::rlekit {
namespace {

std::string Num(long v) { return std::to_string(v); }

// The decoding pass over the body values, with the reader's ring of the last
// 128 runs. Slots 256..511 of the ring are never written and read as 0.
class BodyDecoder {
 public:
  BodyDecoder(DecodedRle& out, bool keepLines) : Out_(out), KeepLines_(keepLines) {}

  void Run(const std::vector<uint8_t>& values) {
    const std::size_t n = values.size();
    std::size_t i = 0;
    long tokenIndex = 0;
    while (i < n) {
      const int v = values[i];
      // Handling a final value below 64 here also guarantees that the literal branch below has a
      // count to read at i + 1.
      if (i + 1 == n && v < 64) {
        // The lone last value: the reader takes it as a reference with a
        // distance of zero or less, copied from ahead of the ring position.
        Out_.HasLoneValue = true;
        Out_.LoneValue = v;
        // Taken before the lone run is expanded, so that its entries cannot hide or cause an
        // incomplete last line.
        Out_.LeftoverEntries = LineIndex_;
        // With RingPos_ at 4, a value of 10 gives 4 + 2 * 53 = 110. The highest source is 254 +
        // 126 = 380, so the pair stays within the 512 slots.
        const int source = RingPos_ + 2 * (63 - v);
        if (source + 1 < 256 && !Written_[source + 1]) Out_.LoneReadsEarlierFile = true;
        const long before = Out_.HandOvers;
        CopyPair(source);
        Out_.LoneHandOvers = Out_.HandOvers - before;
        return;
      }
      if (v >= 64) {
        // The largest distance is 191 - 63 = 128 runs, the whole ring. Adding 33 turns the value
        // back into the file's byte for the message.
        if (v >= 192) {
          Out_.Faults.push_back("byte " + Num(v + 33) + " stands where a token must start (token " +
                                Num(tokenIndex + 1) + ")");
          return;
        }
        const int d = 2 * (v - 63);
        // A value of 64 means the previous run: at RingPos_ 0 the source wraps to 254. A value of
        // 191 gives d = 256, the very slot about to be overwritten, which still holds the oldest
        // run.
        const int source = RingPos_ >= d ? RingPos_ - d : RingPos_ + 256 - d;
        if (v - 63 > tokenIndex) {
          Out_.Faults.push_back("token " + Num(tokenIndex + 1) + " refers to a run " + Num(v - 63) +
                                " tokens back, before the file's first token");
          return;
        }
        ++Out_.ReferenceTokens;
        CopyPair(source);
        ++i;
      } else {
        ++Out_.LiteralTokens;
        const uint8_t count = values[i + 1];
        Ring_[RingPos_] = static_cast<uint8_t>(v);
        Written_[RingPos_] = true;
        ++RingPos_;
        Ring_[RingPos_] = count;
        Written_[RingPos_] = true;
        ++RingPos_;
        ExpandRun(static_cast<uint8_t>(v), count);
        i += 2;
      }
      // The position moves in pairs and 256 is even, so a run never straddles the wrap. CopyPair
      // has already wrapped for a reference.
      if (RingPos_ == 256) RingPos_ = 0;
      ++tokenIndex;
    }
    // The last value was taken as the count of a literal or was a reference:
    // nothing is left to serve as the checksum character.
    Out_.LeftoverEntries = LineIndex_;
  }

 private:
  void CopyPair(int source) {
    Ring_[RingPos_] = Ring_[source];
    Written_[RingPos_] = true;
    const uint8_t depth = Ring_[RingPos_];
    ++RingPos_;
    Ring_[RingPos_] = Ring_[source + 1];
    Written_[RingPos_] = true;
    const uint8_t count = Ring_[RingPos_];
    ++RingPos_;
    ExpandRun(depth, count);
    if (RingPos_ == 256) RingPos_ = 0;
  }

  // A count of n means n + 1 repeats, each h entries wide: count 3 at repeat 4 gives 16 entries. A
  // run may cross into the next line. The test for 512 comes after each group of h, so h must
  // divide 512 or the writes would pass the end of Line_.
  void ExpandRun(uint8_t depth, uint8_t count) {
    const int h = Out_.HRepeat;
    for (int k = 0; k <= count; ++k) {
      for (int j = 0; j < h; ++j) Line_[LineIndex_++] = depth;
      if (LineIndex_ == 512) {
        if (KeepLines_) Out_.Lines.push_back(Line_);
        ++Out_.LineCount;
        Out_.HandOvers += Out_.VRepeat;
        LineIndex_ = 0;
      }
    }
  }

  DecodedRle& Out_;
  bool KeepLines_;
  std::array<uint8_t, 512> Ring_{};
  std::array<bool, 512> Written_{};
  int RingPos_ = 0;
  DepthRow Line_{};
  int LineIndex_ = 0;
};

// The first test also keeps a repeat of 0 away from the modulo.
bool DividesLine(int h) { return h >= 1 && 512 % h == 0; }

}  // namespace

// Needs a decode with keepLines set; otherwise Lines is empty and so is the result.
std::vector<DepthRow> DecodedRle::HandOverRows() const {
  std::vector<DepthRow> rows;
  rows.reserve(Lines.size() * static_cast<std::size_t>(VRepeat > 0 ? VRepeat : 0));
  for (const DepthRow& line : Lines)
    for (int r = 0; r < VRepeat; ++r) rows.push_back(line);
  return rows;
}

ChecksumResult ComputeChecksum(const std::vector<uint8_t>& bytes) {
  ChecksumResult c;
  uint16_t sum = 0;
  uint16_t last = 0;
  for (uint8_t b : bytes) {
    // Every byte of the file takes part, title included. Byte 33 has the value 0 and neither adds
    // to the sum nor becomes the last value.
    if (b > 33) {
      last = static_cast<uint16_t>(b - 33);
      sum = static_cast<uint16_t>((sum + last) % 1024);
      c.HasCountedByte = true;
    }
  }
  c.LastValue = last;
  // The last value is taken out of the sum again. The sum may have wrapped below it: 1020 plus 10
  // becomes 6, and 6 - 10 is 65532 as 16 bits, whose remainder 60 equals that of 1020.
  c.Expected = static_cast<uint16_t>(sum - last) % 64;
  return c;
}

DecodedRle DecodeRle(const std::vector<uint8_t>& bytes, bool keepLines) {
  DecodedRle out;
  out.Checksum = ComputeChecksum(bytes);
  const std::size_t n = bytes.size();
  std::size_t pos = 0;

  while (pos < n && bytes[pos] <= 13) ++pos;
  if (pos == n) {
    out.Faults.push_back("the file ends before the title");
    return out;
  }
  out.Title.push_back(static_cast<char>(bytes[pos++]));
  bool ended = false;
  while (pos < n) {
    const uint8_t b = bytes[pos++];
    if (b < 32) {
      ended = true;
      break;
    }
    // Characters past 255 are dropped but still read, so the search for the line's end goes on.
    if (out.Title.size() < 255) out.Title.push_back(static_cast<char>(b));
  }
  if (!ended) {
    out.Faults.push_back("the file ends inside the title line");
    return out;
  }
  while (pos < n && bytes[pos] <= 13) ++pos;
  if (pos + 2 > n) {
    out.Faults.push_back("the file ends before the repeat bytes");
    return out;
  }
  const uint8_t hb = bytes[pos];
  const uint8_t vb = bytes[pos + 1];
  pos += 2;
  if (hb < 33 || vb < 33) {
    out.Faults.push_back("a byte below 33 stands where the repeat bytes belong");
    return out;
  }
  out.HRepeat = hb - 33;
  out.VRepeat = vb - 33;
  out.HeaderComplete = true;
  if (!DividesLine(out.HRepeat))
    out.Faults.push_back("horizontal repeat " + Num(out.HRepeat) + " does not divide the 512 entries of a line");
  if (out.VRepeat < 1) out.Faults.push_back("vertical repeat is 0");
  if (!out.Faults.empty()) return out;

  std::vector<uint8_t> values;
  values.reserve(n - pos);
  for (; pos < n; ++pos)
    if (bytes[pos] >= 33) values.push_back(static_cast<uint8_t>(bytes[pos] - 33));
  if (values.empty()) {
    out.Faults.push_back("the body is empty");
    return out;
  }

  BodyDecoder(out, keepLines).Run(values);
  // A bad token stops the decoding midway, so the checks on the ending would say nothing useful.
  if (!out.Faults.empty()) return out;
  if (!out.HasLoneValue) out.Faults.push_back("the body does not end in a lone checksum value");
  if (out.LeftoverEntries != 0)
    out.Faults.push_back("the last line is incomplete (" + Num(out.LeftoverEntries) + " of 512 entries)");
  if (out.LineCount == 0) out.Faults.push_back("the body holds no complete line");

  if (out.HandOvers != 512)
    out.Notes.push_back(Num(out.HandOvers) + " hand-overs; the PostScript page is made for 512");
  if (out.LoneHandOvers > 0)
    out.Notes.push_back("the checksum character's run completes " + Num(out.LoneHandOvers) + " more hand-overs");
  // A count is at most 255 - 33 = 222, so one run holds up to 223 groups: 446 entries at repeat 2,
  // too few for a line, but 892 at repeat 4.
  if (out.LoneReadsEarlierFile && out.HRepeat >= 4)
    out.Notes.push_back(
        "the checksum character's run comes from a ring slot this file never wrote; after another "
        "picture it may add hand-overs");
  return out;
}

}  // namespace px::rlekit
