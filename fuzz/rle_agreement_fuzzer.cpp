// Arbitrary bytes as a .RLE file, read twice: by the stand-alone decoder
// that parallaxor-stereogram uses and by the program's own reader on a fresh
// run. They must give the same verdict and, for a picture the program
// takes, the same depth rows in the same order.
//
// Input: byte 0 bit 0 appends the checksum character that makes the file
// valid, so that most inputs get past the checksum into the decoding; the
// rest is the file. Inputs whose picture runs past four pages' worth of
// hand-overs are skipped: their cost only grows with their length.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "rle/rle_decode.h"
#include "rlekit/program_runs.h"

namespace {

using px::fuzz::Require;

px::fuzz::ScratchDir& Dir() {
  static px::fuzz::ScratchDir dir("agreement");
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (data[0] & 1) {
    px::rle::ChecksumCounter c;
    for (uint8_t b : bytes) c.Add(b);
    const px::rle::ChecksumResult r = c.Result();
    bytes.push_back(static_cast<uint8_t>(33 + (r.Expected + r.LastValue) % 64));
  }
  const px::rle::DecodedRle d = px::rle::DecodeRle(bytes, true);
  if (d.HandOvers > 4 * 512) return 0;

  const std::string path = Dir() / "PIC.RLE";
  px::fuzz::WriteHostFile(path, bytes.data(), bytes.size());
  std::vector<px::rle::DepthRow> rows;
  const px::rlekit::RunOutcome program = px::rlekit::ProgramDepthRows(path, rows);
  Require(program.What != px::rlekit::RunOutcome::Kind::Failed, "the program could not read the file");
  Require(d.ViewerAccepts() == program.Ok(), "the decoder and the program disagree on the verdict");
  if (program.Ok()) Require(d.HandOverRows() == rows, "the decoder and the program disagree on the depth rows");
  return 0;
}
