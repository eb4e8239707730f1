// The stand-alone .RLE decoder (used by parallaxor-stereogram) and the
// program's own reader must agree on every file: the same verdict and the
// same depth rows, hand-over for hand-over. Arbitrary bytes are tried, and
// the same bytes made valid by the checksum character that fits them, so
// most of them get past the checksum into the decoding.
#include <gtest/gtest.h>

#include <random>

#include "rle/rle_decode.h"
#include "rlekit/program_runs.h"
#include "rlekit_test_util.h"

namespace px::rlekit::test {
namespace {

// The byte that, appended, makes the file's checksum come out right.
uint8_t ChecksumCharacter(const std::string& bytes) {
  rle::ChecksumCounter c;
  for (unsigned char b : bytes) c.Add(b);
  const rle::ChecksumResult r = c.Result();
  const int sum = (r.Expected + r.LastValue) % 64;  // the values so far
  return static_cast<uint8_t>(33 + sum);
}

void ExpectAgreement(const std::string& bytes, const std::string& name) {
  SCOPED_TRACE(name);
  TempFolder dir;
  const std::string path = dir / "PIC.RLE";
  std::ofstream(path, std::ios::binary) << bytes;
  rle::DecodedRle d;
  std::string error;
  ASSERT_TRUE(rle::DecodeRleFile(path, d, error, true)) << error;
  const bool decoderValid = d.ViewerAccepts();
  std::vector<rle::DepthRow> rows;
  const RunOutcome program = ProgramDepthRows(path, rows);
  ASSERT_NE(program.What, RunOutcome::Kind::Failed) << program.Message;
  ASSERT_EQ(decoderValid, program.Ok()) << program.Message;
  if (decoderValid) {
    EXPECT_TRUE(d.HandOverRows() == rows);
  }
}

TEST(RleAgreement, FixturesAndSamples) {
  for (const char* name : {"W01SPHER.RLE", "W05LETTR.RLE", "W08PYRAM.RLE"})
    ExpectAgreement(ReadText(Fixture(name)), name);
  for (const char* name : {"TORUS.RLE", "RAMP.RLE", "WAVES.RLE"})
    ExpectAgreement(ReadText(std::string(PX_SAMPLES) + "/" + name), name);
}

TEST(RleAgreement, ArbitraryBytes) {
  std::mt19937 rng(20261225);
  const std::string sphere = ReadText(Fixture("W01SPHER.RLE"));
  for (int i = 0; i < 150; ++i) {
    std::string bytes;
    if (i % 3 == 0) {
      // A header and a body of random values, valid or not.
      bytes = "T\r\n" + std::string(1, static_cast<char>(33 + (1 << (rng() % 8)))) +
              std::string(1, static_cast<char>(33 + (1 << (rng() % 8))));
      const int n = 1 + static_cast<int>(rng() % 3000);
      for (int k = 0; k < n; ++k) bytes.push_back(static_cast<char>(33 + rng() % 224));
    } else {
      // A real picture with a few bytes changed.
      bytes = sphere;
      for (int k = 0; k < 1 + i % 5; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng() % 256);
    }
    if (i % 2 == 0) bytes.push_back(static_cast<char>(ChecksumCharacter(bytes)));
    ExpectAgreement(bytes, "case " + std::to_string(i));
  }
}

}  // namespace
}  // namespace px::rlekit::test
