// A stand-alone decoder of .RLE files that follows the program's reader step
// by step (the ring of the last 128 runs, the lone checksum value at the end,
// lines handed over V times) and reports what it met on the way: the depth
// lines, token counts and anything outside the format. The program's reader
// hands its lines to a hook (ProgramDepthRows) but counts nothing and stops
// at the first fault without saying where, so the tool's report needs its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace px::rlekit {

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
  std::vector<DepthRow> Lines;  // completed lines, each handed over VRepeat times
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

  // Faults that make the file unusable for the program; empty when it is
  // well-formed. Notes are facts worth telling that do not.
  std::vector<std::string> Faults;
  std::vector<std::string> Notes;

  bool WellFormed() const { return Faults.empty(); }
  long Tokens() const { return LiteralTokens + ReferenceTokens; }
  // Rows of the depth picture: every line repeated VRepeat times.
  std::vector<DepthRow> HandOverRows() const;
};

// The checksum rule over the bytes of a whole file.
ChecksumResult ComputeChecksum(const std::vector<uint8_t>& bytes);

// Decodes a whole file held in memory. Never reads or writes outside its
// buffers, whatever the bytes are. Without keepLines only the count of the
// completed lines is kept (Lines stays empty, LineCount counts them).
DecodedRle DecodeRle(const std::vector<uint8_t>& bytes, bool keepLines = true);

}  // namespace px::rlekit
