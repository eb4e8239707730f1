// A stand-alone decoder of .RLE files that follows the program's reader step
// by step (the ring of the last 128 runs, the lone checksum value at the end,
// lines handed over V times) and reports what it met on the way: the depth
// lines, token counts and anything outside the format. The program's reader
// hands its lines to a hook (ProgramDepthRows) but counts nothing and stops
// at the first fault without saying where, so the tool's report needs its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace px::rle {

using DepthRow = std::array<uint8_t, 512>;

struct ChecksumResult {
  bool HasCountedByte = false;  // some byte of the file is 34 or more
  int LastValue = 0;            // value of the last counted byte
  int Expected = 0;             // sum of the other values, modulo 64
  bool Valid() const { return HasCountedByte && LastValue == Expected; }
};

struct DecodedRle {
  // Header.
  bool HeaderComplete = false;
  std::string Title;
  int HRepeat = 0;
  int VRepeat = 0;

  // Body, as the program's reader sees it from the start of a run.
  std::vector<DepthRow> Lines;  // completed lines, each handed over VRepeat times (if kept)
  long LineCount = 0;           // completed lines, kept or not
  long HandOvers = 0;           // all hand-overs, the checksum character's own included
  long LiteralTokens = 0;
  long ReferenceTokens = 0;     // the checksum character is not counted
  int LeftoverEntries = 0;      // entries of an unfinished line before the checksum character
  bool HasLoneValue = false;    // the body ends in a lone value (the checksum character)
  int LoneValue = 0;
  long LoneHandOvers = 0;       // hand-overs that the checksum character's run completes
  bool LoneReadsEarlierFile = false;  // its run comes from a ring slot this file never wrote

  ChecksumResult Checksum;

  // Faults: what breaks the format's rules; empty when the file is
  // well-formed. Notes are facts worth telling that do not.
  std::vector<std::string> Faults;
  std::vector<std::string> Notes;
  // Whether the viewer's reader refuses the file for one of the Faults (a
  // header it cannot read, an empty body, a value that cannot start a
  // token). The other faults it reads past, and so does this decoder, so
  // that Lines are the viewer's lines on a fresh run.
  bool ViewerRefuses = false;

  bool WellFormed() const { return Faults.empty(); }
  // The viewer's verdict: a valid checksum, and nothing it refuses.
  bool ViewerAccepts() const { return Checksum.Valid() && !ViewerRefuses; }
  long Tokens() const { return LiteralTokens + ReferenceTokens; }
  // Rows of the depth picture: every line repeated VRepeat times.
  std::vector<DepthRow> HandOverRows() const;
};

// The checksum rule, taken a byte at a time.
class ChecksumCounter {
 public:
  void Add(uint8_t b) {
    if (b > 33) {
      Last_ = static_cast<uint16_t>(b - 33);
      Sum_ = static_cast<uint16_t>((Sum_ + Last_) % 1024);
      Counted_ = true;
    }
  }
  ChecksumResult Result() const;

 private:
  uint16_t Sum_ = 0;
  uint16_t Last_ = 0;
  bool Counted_ = false;
};

// Decodes a file handed over in pieces of any size, as it is read: what it
// holds does not grow with the file, except the completed lines when they
// are kept. Never reads or writes outside its buffers, whatever the bytes
// are. Without keepLines only the count of the completed lines is kept
// (Lines stays empty, LineCount counts them).
class RleStreamDecoder {
 public:
  explicit RleStreamDecoder(bool keepLines = true);
  ~RleStreamDecoder();
  RleStreamDecoder(const RleStreamDecoder&) = delete;
  RleStreamDecoder& operator=(const RleStreamDecoder&) = delete;

  void Feed(const uint8_t* data, std::size_t size);
  // The verdict once the file has ended; call it once, after the last Feed.
  DecodedRle Finish();

 private:
  struct State;
  std::unique_ptr<State> S_;
};

// Decodes a whole file held in memory.
DecodedRle DecodeRle(const std::vector<uint8_t>& bytes, bool keepLines = true);

// Reads a file in pieces of a fixed size and decodes it. False with a
// message naming the file when it cannot be read.
bool DecodeRleFile(const std::string& path, DecodedRle& out, std::string& error, bool keepLines = false);

}  // namespace px::rle
