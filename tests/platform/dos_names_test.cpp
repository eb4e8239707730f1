/*
 * Pins down how host file names map to DOS 8.3 names, along with two related checks: whether a
 * name is a legal short name and whether it fits a search mask. Aliases are worked out for a whole
 * directory at once, because the number in an alias depends on the names its neighbours hold. The
 * tests work on plain lists of names and touch no disk.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace px {
namespace {

// Pairs each host name with the DOS name at the same index of the result. The names must be
// distinct, since a repeated one would overwrite its own entry.
std::map<std::string, std::string> Assign(std::vector<std::string> names) {
  std::vector<std::string> dos = AssignShortNames(names);
  std::map<std::string, std::string> m;
  for (std::size_t i = 0; i < names.size(); ++i) m[names[i]] = dos[i];
  return m;
}

TEST(DosNames, HostNamesGetTheirDosNames) {
  struct Case {
    std::vector<std::string> Dir;
    std::map<std::string, std::string> Want;
  };
  // A name that is legal once upper-cased, and has no case twin, keeps that form. Otherwise the
  // extension is taken after the last dot and cut to three characters, spaces and other dots are
  // dropped from the base, and characters DOS does not allow become "_", one per byte. The base is
  // then cut to make room for "~" and a number: "archive.tar.gz" gives ARCHIVETAR, then
  // ARCHIV~1.GZ.
  const std::vector<Case> cases = {
      {{"FACE.RLE", "readme", "a.b"}, {{"FACE.RLE", "FACE.RLE"}, {"readme", "README"}, {"a.b", "A.B"}}},
      {{"LongNameOne.rle", "LongNameTwo.rle"}, {{"LongNameOne.rle", "LONGNA~1.RLE"}, {"LongNameTwo.rle", "LONGNA~2.RLE"}}},
      // Case twins both get aliases, the upper-case one first (byte order).
      {{"face.rle", "FACE.RLE"}, {{"FACE.RLE", "FACE~1.RLE"}, {"face.rle", "FACE~2.RLE"}}},
      // A real entry named like an alias keeps its name; the alias moves on.
      {{"LONGNA~1.RLE", "LongNameOne.rle"}, {{"LONGNA~1.RLE", "LONGNA~1.RLE"}, {"LongNameOne.rle", "LONGNA~2.RLE"}}},
      {{"my pic.rle"}, {{"my pic.rle", "MYPIC~1.RLE"}}},
      {{"a.b.c"}, {{"a.b.c", "AB~1.C"}}},
      {{"x+y.rle"}, {{"x+y.rle", "X_Y~1.RLE"}}},
      {{"caf\xc3\xa9.rle"}, {{"caf\xc3\xa9.rle", "CAF__~1.RLE"}}},
      {{"back\\slash"}, {{"back\\slash", "BACK_S~1"}}},
      {{".bashrc"}, {{".bashrc", "BASHRC~1"}}},
      {{"archive.tar.gz"}, {{"archive.tar.gz", "ARCHIV~1.GZ"}}},
      {{"pic.rlex"}, {{"pic.rlex", "PIC~1.RLE"}}},
      {{"..."}, {{"...", "_~1"}}},
  };
  for (const Case& c : cases) {
    auto got = Assign(c.Dir);
    for (const auto& [host, dos] : c.Want) EXPECT_EQ(got[host], dos) << host;
  }
}

TEST(DosNames, AliasesAreUniqueStableAndShortenForBigNumbers) {
  std::vector<std::string> names;
  for (int i = 0; i < 120; ++i) names.push_back("ImageNumber" + std::to_string(1000 + i) + ".rle");
  names.push_back("IMAGEN~1.RLE");
  std::vector<std::string> dos = AssignShortNames(names);
  std::vector<std::string> sorted = dos;
  // Sorting brings equal names side by side, which is what adjacent_find needs to see a duplicate.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two entries share a DOS name";
  for (const std::string& d : dos) EXPECT_LE(d.size(), 12u) << d;
  // The real IMAGEN~1.RLE holds number 1, so ImageNumber1000 starts at 2 and ImageNumber1000+i
  // gets i + 2. At i = 8 the number has two digits and the base shrinks to five letters; at i = 98
  // it has three and the base shrinks to four, which keeps the base at eight characters.
  auto m = Assign(names);
  EXPECT_EQ(m["ImageNumber1000.rle"], "IMAGEN~2.RLE");
  EXPECT_EQ(m["ImageNumber1008.rle"], "IMAGE~10.RLE");
  EXPECT_EQ(m["ImageNumber1097.rle"], "IMAGE~99.RLE");
  EXPECT_EQ(m["ImageNumber1098.rle"], "IMAG~100.RLE");

  std::vector<std::string> shuffled = names;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  EXPECT_EQ(Assign(shuffled), m) << "the mapping must not depend on the order the host lists";
}

TEST(DosNames, ValidShortNames) {
  for (const char* ok : {"A", "FACE.RLE", "face.rle", "12345678.123", "A~1", "$#!.{}"})
    EXPECT_TRUE(IsValidShortName(ok)) << ok;
  // The limits are one to eight characters before the dot and, if there is a dot, one to three
  // after it.
  for (const char* bad : {"", ".RLE", "123456789", "A.1234", "A.", "A.B.C", "A B", "A+B", "caf\xc3\xa9", ".bashrc"})
    EXPECT_FALSE(IsValidShortName(bad)) << bad;
}

TEST(DosNames, MasksMatchOnTheNameAndExtensionFields) {
  struct Case {
    const char* Mask;
    const char* Name;
    bool Want;
  };
  const Case cases[] = {
      {"*.RLE", "FACE.RLE", true},   {"*.RLE", "FACE.RL", false}, {"*.RLE", "FACERLE", false},
      {"*.RLE", "..", false},        {"*.RLE", ".", false},       {"*.rle", "FACE.RLE", true},
      {"*.*", ".", true},            {"*.*", "..", true},         {"*.*", "README", true},
      {"*.*", "A.B", true},          {"*", "README", true},       {"*", "FACE.RLE", false},
      {"F?CE.*", "FACE.PS", true},   {"F?CE.*", "FICE", true},    {"FA*.R*", "FACE.RLE", true},
      {"FA*E.RLE", "FAXY.RLE", true},  // the rest of the field after '*' is ignored
      {"?.RLE", "AB.RLE", false},    {"??.RLE", "A.RLE", true},   {"FACE.RLE", "FACE.RLE", true},
      {"FACE.RLE", "FACE2.RLE", false}, {"LONGNA~1.*", "LONGNA~1.RLE", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.Mask, c.Name), c.Want) << c.Mask << " vs " << c.Name;
}

}  // namespace
}  // namespace px
