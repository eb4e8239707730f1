// The checksum pass.
#include <gtest/gtest.h>

#include "imaging_rig.h"

namespace px::test {
namespace {

// Bytes is the whole file as stored. A counted byte is worth its code less 33, so "a" is 64. The
// last counted byte is the check character, and its worth must equal the sum of those before it
// modulo 64.
struct ValidationCase {
  const char* Name;
  std::string Bytes;
  bool Valid;
};

// A tilde is worth 126 - 33 = 93, so twelve of them already pass 1023 (12 x 93 = 1116).
std::string Tildes(int n) { return std::string(n, '~'); }

const ValidationCase ValidationCases[] = {
    {"AbcDollarPasses", "abc$", true},  // 64 + 65 + 66 = 195, 195 mod 64 = 3 = "$"
    {"ABangFails", "a!", false},        // "!" is not counted; "a" is the last counted byte
    {"LineEndsSpacesAndBangsChangeNothing", "\r\n a!b\r\n!c !$\r\n!!", true},
    {"SumPast1023Wraps", Tildes(20) + "%", true},  // 20 x 93 = 1860, mod 64 = 4 = "%"
    {"WrongCharacterFails", "abc%", false},
    {"EmptyFileFails", "", false},
    {"NoCountedByteFails", "!! \r\n!", false},
    {"LoneCountedByteFails", "$", false},
};

class Validation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(Validation, ChecksumRule) {
  const ValidationCase& c = GetParam();
  for (bool graphics : {false, true}) {
    SCOPED_TRACE(graphics ? "graphics" : "text");
    ImagingRig rig;
    rig.Put("V.RLE", c.Bytes);
    rig.P.App.RleFileName = "V.RLE";
    rig.P.App.GraphMode = graphics ? VgaHiMode : NoGraphics;
    if (!c.Valid && !graphics) rig.Fe.Key(' ');  // the text prompt waits
    ValidateFile(rig.P);
    EXPECT_EQ(rig.P.App.FileValid, c.Valid);
    EXPECT_EQ(rig.P.Reader.BoundPath, "C:\\V.RLE");
    EXPECT_EQ(rig.P.App.MessageText, c.Valid ? " File Validation please wait... " : "Checksum error - ");
    EXPECT_EQ(rig.P.Reader.Failure, c.Valid ? ReadFailure::None : ReadFailure::Checksum);
    // An empty queue shows that the text prompt took its one key. In graphics mode none was
    // queued, so a failure there must not depend on one.
    EXPECT_TRUE(rig.Fe.Empty());
    EXPECT_EQ(rig.Fe.Beeps > 0, !c.Valid);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Validation, ::testing::ValuesIn(ValidationCases),
                         [](const auto& tp) { return std::string(tp.param.Name); });

TEST(Validation, ReferencePicturePassesAndAChangedTitleByteFails) {
  ImagingRig rig;
  std::string bytes = ReadHostFile(FixturePath("W05LETTR.RLE"));
  rig.Put("GOOD.RLE", bytes);
  // One step up in a counted byte raises the sum by one, so its remainder no longer agrees with
  // the unchanged check character.
  bytes[2] = static_cast<char>(bytes[2] + 1);
  rig.Put("BAD.RLE", bytes);
  rig.P.App.GraphMode = VgaHiMode;
  rig.P.App.RleFileName = "GOOD.RLE";
  ValidateFile(rig.P);
  EXPECT_TRUE(rig.P.App.FileValid);
  rig.P.App.RleFileName = "BAD.RLE";
  // The rig is used again, so FileValid is still true from the first file and this call has to
  // clear it.
  ValidateFile(rig.P);
  EXPECT_FALSE(rig.P.App.FileValid);
}

TEST(Validation, AFileThatCannotBeReadHasItsOwnMessage) {
  ImagingRig rig;
  rig.P.App.RleFileName = "GONE.RLE";
  rig.Fe.Key(' ');
  ValidateFile(rig.P);
  EXPECT_FALSE(rig.P.App.FileValid);
  EXPECT_EQ(rig.P.App.MessageText, "File read error - ");
  // Failure tells a file that could not be read from one that was read but has a wrong sum.
  EXPECT_EQ(rig.P.Reader.Failure, ReadFailure::Read);
  EXPECT_TRUE(rig.Fe.Empty());
}

}  // namespace
}  // namespace px::test
