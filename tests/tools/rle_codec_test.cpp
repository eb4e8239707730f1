// The tool's own .RLE encoder and decoder: the decoder against the reference
// pictures, the format's corner cases, and encode-then-decode round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "rlekit/image_io.h"
#include "rle/rle_decode.h"
#include "rlekit/rle_encode.h"
#include "support/temp_dir.h"

namespace px::rlekit {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> ReadFixture(const std::string& name) {
  const std::string bytes = px::test::ReadHostFile(std::string(PX_FIXTURES) + "/" + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return Bytes(bytes);
}

// The rows of a binary PGM with maxval 63, as the fixtures store depth.
std::vector<rle::DepthRow> ReadDepthPgm(const std::string& name) {
  const std::vector<uint8_t> bytes = ReadFixture(name);
  const std::string header = "P5\n512 512\n63\n";
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + header.size()), header);
  std::vector<rle::DepthRow> rows(512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) rows[y][x] = bytes[header.size() + y * 512 + x];
  return rows;
}

TEST(RleDecode, MatchesTheReferenceDepthOfEveryFixture) {
  struct Case {
    const char* Name;
    const char* Title;
    int H, V;
  };
  for (const Case& c : {Case{"W01SPHER", "Sphere (H=1, V=1) \\ reference", 1, 1},
                        Case{"W05LETTR", "Letters ((nested)) \\ end", 2, 1}, Case{"W08PYRAM", "Pyramid H16 V8", 16, 8}}) {
    SCOPED_TRACE(c.Name);
    const rle::DecodedRle d = rle::DecodeRle(ReadFixture(std::string(c.Name) + ".RLE"));
    EXPECT_TRUE(d.WellFormed()) << (d.Faults.empty() ? "" : d.Faults[0]);
    EXPECT_TRUE(d.Checksum.Valid());
    EXPECT_EQ(d.Title, c.Title);
    EXPECT_EQ(d.HRepeat, c.H);
    EXPECT_EQ(d.VRepeat, c.V);
    EXPECT_EQ(d.HandOvers, 512);
    EXPECT_EQ(d.HandOverRows(), ReadDepthPgm(std::string(c.Name) + ".depth.pgm"));
  }
}

TEST(RleDecode, ChecksumRule) {
  struct Case {
    const char* Bytes;
    bool Valid;
  };
  // 64 + 65 + 66 = 195, 195 mod 64 = 3, "$" is 3; "a!" leaves "a" as the
  // last counted byte; line ends, blanks and "!" count for nothing.
  for (const Case& c : {Case{"abc$", true}, Case{"a!", false}, Case{"a b\r\nc!$\r\n", true}, Case{"abc%", false},
                        Case{"", false}, Case{"  !!\r\n", false}}) {
    SCOPED_TRACE(c.Bytes);
    rle::ChecksumCounter counter;
    for (uint8_t b : Bytes(c.Bytes)) counter.Add(b);
    EXPECT_EQ(counter.Result().Valid(), c.Valid);
  }
}

// A file from a header and body; the checksum character is appended.
std::vector<uint8_t> WithChecksum(std::string s) {
  int sum = 0;
  for (unsigned char b : s)
    if (b > 33) sum += b - 33;
  s.push_back(static_cast<char>(33 + sum % 64));
  return Bytes(s);
}

TEST(RleDecode, TokensReferencesAndTheLoneLastValue) {
  // H 128 (byte 0xA1), V 1: four samples a line. "!$" is depth 0 four times
  // (line 1); "a" repeats the token before (line 2); "#\"" is depth 2 twice;
  // "b" repeats the token two back, four zeros: they finish line 3 and run on
  // into line 4, which the lone checksum value leaves incomplete.
  const std::string header = "T\r\n\xA1\"\r\n";
  rle::DecodedRle d = rle::DecodeRle(WithChecksum(header + "!$a#\"b"));
  EXPECT_EQ(d.LiteralTokens, 2);
  EXPECT_EQ(d.ReferenceTokens, 2);
  ASSERT_EQ(d.Lines.size(), 3u);
  EXPECT_EQ(d.Lines[1][511], 0);
  EXPECT_EQ(d.Lines[2][0], 2);
  EXPECT_EQ(d.Lines[2][255], 2);
  EXPECT_EQ(d.Lines[2][256], 0);
  EXPECT_EQ(d.LeftoverEntries, 2 * 128);
  EXPECT_FALSE(d.WellFormed());

  // (0, 1) and three references to it: 8 samples, two complete lines; the
  // checksum value copies a ring slot this file never wrote, which reads 0.
  d = rle::DecodeRle(WithChecksum(header + "!\"aaa"));
  EXPECT_TRUE(d.WellFormed()) << (d.Faults.empty() ? "" : d.Faults[0]);
  EXPECT_EQ(d.Lines.size(), 2u);
  EXPECT_EQ(d.HandOvers, 2);
  EXPECT_TRUE(d.HasLoneValue);
  EXPECT_TRUE(d.LoneReadsEarlierFile);
  EXPECT_EQ(d.LoneHandOvers, 0);
}

TEST(RleDecode, FaultsOutsideTheFormat) {
  struct Case {
    const char* What;
    std::string Bytes;
  };
  const Case cases[] = {
      {"no title", ""},
      {"title without end", "Title"},
      {"no repeat bytes", "T\r\n"},
      {"H 3", "T\r\n$\"\r\n!!!"},
      {"V 0", "T\r\n\"!\r\n!!!"},
      {"reference before the first token", "T\r\n\xA1\"\r\nb!!"},
      {"token value above 191", "T\r\n\xA1\"\r\n\xF0!!"},
      {"incomplete line", "T\r\n\xA1\"\r\n!!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_FALSE(rle::DecodeRle(Bytes(c.Bytes)).WellFormed());
  }
}

// Everything a decoding reports, for comparing two of them.
std::string Report(const rle::DecodedRle& d) {
  std::string s = d.Title + "|" + std::to_string(d.HeaderComplete) + "|" + std::to_string(d.HRepeat) + "|" +
                  std::to_string(d.VRepeat) + "|" + std::to_string(d.LineCount) + "|" + std::to_string(d.HandOvers) +
                  "|" + std::to_string(d.LiteralTokens) + "|" + std::to_string(d.ReferenceTokens) + "|" +
                  std::to_string(d.LeftoverEntries) + "|" + std::to_string(d.HasLoneValue) + "|" +
                  std::to_string(d.LoneValue) + "|" + std::to_string(d.LoneHandOvers) + "|" +
                  std::to_string(d.LoneReadsEarlierFile) + "|" + std::to_string(d.Checksum.HasCountedByte) + "|" +
                  std::to_string(d.Checksum.LastValue) + "|" + std::to_string(d.Checksum.Expected);
  for (const std::string& f : d.Faults) s += "|fault " + f;
  for (const std::string& n : d.Notes) s += "|note " + n;
  return s;
}

// A file read piece by piece decodes as it does whole, wherever the pieces
// are cut: inside the title, between the repeat bytes, inside a token.
TEST(RleDecode, TheSameInPiecesOfAnySize) {
  std::vector<std::vector<uint8_t>> files = {ReadFixture("W01SPHER.RLE"), ReadFixture("W05LETTR.RLE"),
                                             ReadFixture("W08PYRAM.RLE")};
  for (const char* damaged : {"T", "T\r\n\xA1", "T\r\n\xA1\"\r\n\xF0!!", "T\r\n\xA1\"\r\nb!!", "T\r\n\xA1\"\r\n!!!"})
    files.push_back(Bytes(damaged));
  for (const std::vector<uint8_t>& file : files) {
    const rle::DecodedRle whole = rle::DecodeRle(file);
    SCOPED_TRACE(whole.Title);
    for (std::size_t piece : {1, 2, 3, 61, 4096}) {
      SCOPED_TRACE(piece);
      rle::RleStreamDecoder decoder;
      for (std::size_t at = 0; at < file.size(); at += piece)
        decoder.Feed(file.data() + at, std::min(piece, file.size() - at));
      const rle::DecodedRle pieces = decoder.Finish();
      EXPECT_EQ(Report(pieces), Report(whole));
      EXPECT_EQ(pieces.Lines, whole.Lines);
    }
  }
  rle::DecodedRle fromFile;
  std::string error;
  ASSERT_TRUE(rle::DecodeRleFile(std::string(PX_FIXTURES) + "/W01SPHER.RLE", fromFile, error)) << error;
  EXPECT_EQ(Report(fromFile), Report(rle::DecodeRle(files[0])));
  EXPECT_TRUE(fromFile.Lines.empty());  // a file's lines are only counted unless asked for
  EXPECT_FALSE(rle::DecodeRleFile("/nonexistent/X.RLE", fromFile, error));
  EXPECT_EQ(error, "cannot read '/nonexistent/X.RLE': No such file or directory");
}

DepthGrid MakeGrid(int h, int v, uint32_t seed, int noise) {
  DepthGrid g;
  g.Width = 512 / h;
  g.Height = 512 / v;
  std::mt19937 rng(seed);
  for (int y = 0; y < g.Height; ++y)
    for (int x = 0; x < g.Width; ++x) {
      int d = (x * 64 / g.Width + y * 7 / g.Height) % 64;  // smooth bands
      if (noise && static_cast<int>(rng() % 100) < noise) d = static_cast<int>(rng() % 64);
      g.Depth.push_back(static_cast<uint8_t>(d));
    }
  return g;
}

// Decodes an encoded file and checks it is valid and shows exactly the grid.
void ExpectRoundTrip(const DepthGrid& g, int h, const EncodeResult& r) {
  const rle::DecodedRle d = rle::DecodeRle(r.Bytes);
  ASSERT_TRUE(d.WellFormed()) << d.Faults[0];
  EXPECT_TRUE(d.Checksum.Valid());
  EXPECT_EQ(d.HandOvers, 512);
  EXPECT_EQ(d.LoneHandOvers, 0);
  // With H of 4 or more a run from a ring slot this file never wrote could
  // fill a line after another picture; only a picture too small to avoid it
  // may leave it so, and says so.
  if (h >= 4 && r.Adjustment.find("too few tokens") == std::string::npos) {
    EXPECT_FALSE(d.LoneReadsEarlierFile);
  }
  EXPECT_EQ(d.Tokens(), r.LiteralTokens + r.ReferenceTokens);
  ASSERT_EQ(d.Lines.size(), static_cast<std::size_t>(g.Height));
  for (int y = 0; y < g.Height; ++y)
    for (int x = 0; x < 512; ++x) ASSERT_EQ(d.Lines[y][x], g.Depth[y * g.Width + x / h]) << x << "," << y;
  // Body lines of at most 78 characters, every line ending in CR LF.
  std::size_t lineStart = 0;
  int lineNo = 0;
  for (std::size_t i = 0; i < r.Bytes.size(); ++i) {
    if (r.Bytes[i] == '\n') {
      ASSERT_GT(i, lineStart);
      EXPECT_EQ(r.Bytes[i - 1], '\r');
      if (lineNo++ >= 1) {
        EXPECT_LE(i - 1 - lineStart, 78u);
      }
      lineStart = i + 1;
    }
  }
  EXPECT_EQ(lineStart, r.Bytes.size());
}

TEST(RleEncode, RoundTripsForEveryKindOfGrid) {
  struct Case {
    int H, V, Noise;
  };
  for (const Case& c : {Case{1, 1, 0}, Case{1, 1, 30}, Case{2, 4, 5}, Case{16, 8, 0}, Case{128, 1, 50},
                        Case{4, 128, 10}, Case{128, 128, 100}}) {
    SCOPED_TRACE(testing::Message() << "H " << c.H << " V " << c.V << " noise " << c.Noise);
    const DepthGrid g = MakeGrid(c.H, c.V, 7, c.Noise);
    EncodeResult r;
    std::string error;
    ASSERT_TRUE(EncodeRle(g, "Round trip", c.H, c.V, r, error)) << error;
    ExpectRoundTrip(g, c.H, r);
  }
}

TEST(RleEncode, ASumOfAMultipleOf64StillGivesAValidFile) {
  // The title's value moves the sum; one of 64 consecutive title values makes
  // the other values of the file add up to a multiple of 64.
  struct Grid {
    int H, V, Noise;
  };
  for (const Grid& gr : {Grid{1, 1, 0}, Grid{16, 8, 0}, Grid{4, 128, 0}}) {
    SCOPED_TRACE(testing::Message() << "H " << gr.H << " V " << gr.V);
    const DepthGrid g = MakeGrid(gr.H, gr.V, 3, gr.Noise);
    int adjusted = 0;
    for (int k = 0; k < 64; ++k) {
      const std::string title = std::string("Sum ") + static_cast<char>(34 + k);
      EncodeResult r;
      std::string error;
      ASSERT_TRUE(EncodeRle(g, title, gr.H, gr.V, r, error)) << error;
      ExpectRoundTrip(g, gr.H, r);
      if (!r.Adjustment.empty()) ++adjusted;
    }
    EXPECT_GE(adjusted, 1);
  }
}

TEST(RleEncode, APictureWithNoFreedomLeftAsksForAnotherTitle) {
  // Sixteen samples, each its own run and no run repeated: the token stream
  // is forced, so for one title value in 64 no checksum character exists.
  DepthGrid g;
  g.Width = g.Height = 4;
  for (int i = 0; i < 16; ++i) g.Depth.push_back(static_cast<uint8_t>(i * 3));
  int refused = 0;
  for (int k = 0; k < 64; ++k) {
    EncodeResult r;
    std::string error;
    if (EncodeRle(g, std::string("Forced ") + static_cast<char>(34 + k), 128, 128, r, error)) {
      ExpectRoundTrip(g, 128, r);
    } else {
      ++refused;
      EXPECT_NE(error.find("title"), std::string::npos) << error;
    }
  }
  EXPECT_EQ(refused, 1);
}

TEST(RleEncode, ReferencesMakeRepeatedRowsSmall) {
  DepthGrid repeated, noisy;
  repeated.Width = noisy.Width = 512;
  repeated.Height = noisy.Height = 512;
  std::mt19937 rng(1);
  std::vector<uint8_t> row(512);
  for (int x = 0; x < 512; ++x) row[x] = static_cast<uint8_t>((x / 5) % 64);
  for (int y = 0; y < 512; ++y) {
    repeated.Depth.insert(repeated.Depth.end(), row.begin(), row.end());
    for (int x = 0; x < 512; ++x) noisy.Depth.push_back(static_cast<uint8_t>(rng() % 64));
  }
  EncodeResult a, b;
  std::string error;
  ASSERT_TRUE(EncodeRle(repeated, "Rows", 1, 1, a, error));
  ASSERT_TRUE(EncodeRle(noisy, "Noise", 1, 1, b, error));
  // Every row after the first comes back from the ring as one-byte
  // references to the 103 runs of the row before.
  EXPECT_LE(a.LiteralTokens, 103);
  EXPECT_LT(a.Bytes.size() * 4, b.Bytes.size());
  ExpectRoundTrip(repeated, 1, a);
}

TEST(RleEncode, RefusesTitlesTheFormatCannotHold) {
  struct Case {
    std::string Title;
    bool Ok;
  };
  const Case cases[] = {{"", false},
                        {std::string(255, 'x'), true},
                        {std::string(256, 'x'), false},
                        {"\x0D" "abc", false},
                        {"\x0E" "abc", true},
                        {"ab\x1F" "c", false},
                        {"Caf\xC3\xA9 (x) \\ !", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title.size());
    EXPECT_EQ(TitleProblem(c.Title).empty(), c.Ok);
  }
  const DepthGrid g = MakeGrid(16, 8, 1, 0);
  EncodeResult r;
  std::string error;
  ASSERT_TRUE(EncodeRle(g, "\x0E" "odd start", 16, 8, r, error));
  EXPECT_EQ(rle::DecodeRle(r.Bytes).Title, "\x0E" "odd start");
  EXPECT_FALSE(EncodeRle(g, "bad\ttitle", 16, 8, r, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace px::rlekit
