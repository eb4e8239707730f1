// F3 names its page after the picture's host file: the extension replaced,
// beside the picture, and an existing file replaced only when it has exactly
// that host name, never through an alias that stands for another file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/program_fixture.h"

namespace px {
namespace {

using test::ProgramRun;

bool IsCompletePage(const std::string& bytes) {
  return bytes.rfind("%!PS-Adobe-1.0\r\n", 0) == 0 && bytes.size() > 333579 &&
         bytes.compare(bytes.size() - 10, 10, "showpage\r\n") == 0;
}

TEST(PostScriptNames, ThePageTakesThePicturesHostNameAndReplacesOnlyThatName) {
  struct Case {
    const char* Picture;
    std::map<std::string, std::string> Others;  // host files already there, kept as they are
    const char* Page;                           // the host name written
    bool Replaces = false;                      // Page was there before
  };
  const Case cases[] = {
      // MYPICT~1.ps would also be the alias of MyPictureOld.ps.
      {"MyPicture.rle", {{"MyPictureOld.ps", "old page"}}, "MyPicture.ps"},
      {"FACE.RLE", {}, "FACE.ps"},
      {"face.rle", {{"FACE.PS", "other case"}}, "face.ps"},
      // Case twins: the lower-case picture's page is the lower-case one.
      {"w08pyram.rle", {{"W08PYRAM.ps", "upper twin"}, {"w08pyram.ps", "lower twin"}}, "w08pyram.ps", true},
      {"W08PYRAM.RLE", {{"W08PYRAM.ps", "upper twin"}, {"w08pyram.ps", "lower twin"}}, "W08PYRAM.ps", true},
      {"a.b.rle", {{"a.ps", "first dot"}}, "a.b.ps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Picture);
    ProgramRun r('c');
    auto& f = r.F;
    f.CopyFixture("W01SPHER.RLE", c.Picture);
    for (const auto& [name, body] : c.Others) f.WriteFile(name, body);
    r.Command(3);  // it waits at the done prompt
    EXPECT_TRUE(r.Go());
    EXPECT_EQ(f.Chars(32, 19, 16), " PostScipt Done ");
    EXPECT_TRUE(IsCompletePage(f.ReadFile(c.Page)));
    for (const auto& [name, body] : c.Others) {
      if (name == c.Page) continue;
      EXPECT_EQ(f.ReadFile(name), body) << name;
    }

    // Every file is there once, and the new page is listed under a DOS
    // name that leads back to it.
    std::size_t hosts = 0;
    for (const auto& e : std::filesystem::directory_iterator(f.DriveDir())) ++hosts, (void)e;
    EXPECT_EQ(hosts, 1 + c.Others.size() + (c.Replaces ? 0 : 1));
    int pageListed = 0;
    DosSearch s;
    for (int found = f.Disk().FindFirst("C:\\*.*", 0, s); found == DosOk; found = f.Disk().FindNext(s)) {
      if (f.Disk().HostName("C:\\" + s.Name) == c.Page) ++pageListed;
    }
    EXPECT_EQ(pageListed, 1);
  }
}

// The page's name may already be a link: to the picture itself (then F3
// refuses and the picture stays as it was), or to any other file, which a
// link planted in a shared folder could name (then the link is replaced by
// the page and that file stays as it was).
TEST(PostScriptNames, ALinkUnderThePagesNameIsReplacedAndThePictureItselfIsNeverWritten) {
  struct Case {
    const char* Name;
    const char* LinkTo;  // relative to the drive
    bool Refused;
  };
  const Case cases[] = {
      {"link to the picture", "pic.rle", true},
      {"link to the picture through ..", "../drive/pic.rle", true},
      {"link to another file", "other.txt", false},
      {"dangling link", "gone.ps", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ProgramRun r('c');
    auto& f = r.F;
    f.CopyFixture("W01SPHER.RLE", "pic.rle");
    const std::string picture = f.ReadFile("pic.rle");
    f.WriteFile("other.txt", "someone else's file");
    // "drive" stands for the drive's own folder, reached from its parent.
    const std::filesystem::path dir = f.DriveDir();
    std::string to = c.LinkTo;
    if (to.rfind("../drive/", 0) == 0) to = "../" + dir.filename().string() + to.substr(8);
    std::filesystem::create_symlink(to, dir / "pic.ps");
    r.Command(3);
    EXPECT_TRUE(r.Go());
    EXPECT_EQ(f.ReadFile("pic.rle"), picture);
    EXPECT_EQ(f.ReadFile("other.txt"), "someone else's file");
    if (c.Refused) {
      EXPECT_EQ(f.Chars(25, 19, 31), " Cannot create PostScript file ");
      EXPECT_TRUE(std::filesystem::is_symlink(dir / "pic.ps"));
    } else {
      EXPECT_EQ(f.Chars(32, 19, 16), " PostScipt Done ");
      EXPECT_FALSE(std::filesystem::is_symlink(dir / "pic.ps"));
      EXPECT_TRUE(IsCompletePage(f.ReadFile("pic.ps")));
    }
  }
}

}  // namespace
}  // namespace px
