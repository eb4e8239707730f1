// Page files from rlekit: the kind chosen by extension, and complete or
// nothing on disk.
#include "rlekit/page_output.h"

#include <gtest/gtest.h>

#include "tools/rlekit_test_util.h"

namespace px::rlekit {
namespace {

using stereo::pages::MakeRaster;
using stereo::pages::PageLayout;
using stereo::pages::PixelFormat;

TEST(PageOutput, ChoosesTheKindByExtension) {
  const std::pair<const char*, PageKind> cases[] = {
      {"a.pdf", PageKind::Pdf},   {"DIR/A.PDF", PageKind::Pdf}, {"a.ps", PageKind::PostScript},
      {"x.Ps", PageKind::PostScript}, {"a.png", PageKind::None}, {"pdf", PageKind::None},
      {"d.pdf/a", PageKind::None}, {"a.eps", PageKind::None},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(PageKindOf(name), kind) << name;
}

TEST(PageOutput, WritesTheWholePageOrNothing) {
  test::TempFolder dir;
  const auto picture = MakeRaster(40, 20, 100, PixelFormat::Bilevel);
  PageLayout layout;
  std::string error;
  ASSERT_TRUE(WritePageFile(dir / "p.pdf", PageKind::Pdf, picture, layout, error)) << error;
  ASSERT_TRUE(WritePageFile(dir / "p.ps", PageKind::PostScript, picture, layout, error)) << error;
  const std::string pdf = test::ReadText(dir / "p.pdf"), ps = test::ReadText(dir / "p.ps");
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  EXPECT_NE(ps.find("%%EOF\n", ps.size() - 6), std::string::npos);

  // A picture too wide for the paper, and a folder that is not there: no
  // file, no temporary left beside it.
  PageLayout small;
  small.Paper = stereo::pages::PaperSize{72, 72};
  EXPECT_FALSE(WritePageFile(dir / "no.pdf", PageKind::Pdf, picture, small, error));
  EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
  EXPECT_NE(error.find("no.pdf"), std::string::npos) << error;
  EXPECT_FALSE(WritePageFile(dir / "missing/p.ps", PageKind::PostScript, picture, layout, error));
  EXPECT_NE(error.find("missing/p.ps"), std::string::npos) << error;
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"p.pdf", "p.ps"}));
}

}  // namespace
}  // namespace px::rlekit
