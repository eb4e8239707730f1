/*
 * Checks where a user's own copy of the sample pictures lives and how it is made.
 * UserSamplesFolder derives the path from the data home or the home folder, and CopySamplesOnce
 * fills that folder from the installed one if it is not there yet. The copy tests run on a
 * temporary directory and compare folder listings and file contents, after success and after
 * failure.
 */
#include "user_samples.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace px {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Directory iteration has no fixed order, so the names are sorted to make lists comparable.
// Subfolders and links are listed too, but not entered, and a missing folder throws.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UserSamples, TheFolderFollowsTheDataHomeOrTheHomeFolder) {
  struct Case {
    const char* Name;
    const char* DataHome;
    const char* Home;
    const char* Folder;
  } cases[] = {
      {"data home", "/data/u", "/home/u", "/data/u/parallaxor/samples"},
      {"unset data home", nullptr, "/home/u", "/home/u/.local/share/parallaxor/samples"},
      {"empty data home", "", "/home/u", "/home/u/.local/share/parallaxor/samples"},
      {"a relative data home is ignored", "rel/dir", "/home/u", "/home/u/.local/share/parallaxor/samples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string error;
    EXPECT_EQ(UserSamplesFolder(c.DataHome, c.Home, error), c.Folder);
  }
  // Without HOME the password database still knows the home folder.
  std::string error;
  std::string folder = UserSamplesFolder(nullptr, nullptr, error);
  // The home folder depends on the account running the test, so just the end of the path can be
  // compared.
  EXPECT_TRUE(folder.ends_with("/.local/share/parallaxor/samples")) << folder << " " << error;
}

TEST(UserSamples, TheCopyIsMadeOnceWithItsParentsAndLeftAloneAfterwards) {
  TempDir t;
  t.Write("installed/SPHERE.RLE", "sphere");
  t.Write("installed/TORUS.RLE", "torus");
  // The subfolder and the link must not reach the copy. Following the link would put the contents
  // of a file from outside the samples into the user's folder.
  fs::create_directory(t.Path() / "installed" / "sub");
  fs::create_symlink("/etc/passwd", t.Path() / "installed" / "LINK.RLE");
  const fs::path folder = t.Path() / "data" / "parallaxor" / "samples";

  std::string error;
  ASSERT_TRUE(CopySamplesOnce(t / "installed", folder.string(), error)) << error;
  EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"SPHERE.RLE", "TORUS.RLE"})) << "plain files only";
  EXPECT_EQ(t.Read("data/parallaxor/samples/SPHERE.RLE"), "sphere");
  // Looks beside the samples folder, where a leftover working folder would show up as a second
  // name.
  EXPECT_EQ(NamesIn(folder.parent_path()), std::vector<std::string>{"samples"}) << "no temporary left";
  struct stat st {};
  ASSERT_EQ(::stat((t.Path() / "data").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds, leaving the permissions: full
  // access for the owner and none for others.
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "a missing data folder is private";

  // The user's own work in the copy stays: a second start copies nothing.
  fs::remove(folder / "TORUS.RLE");
  t.Write("data/parallaxor/samples/SPHERE.RLE", "changed");
  t.Write("data/parallaxor/samples/SPHERE.ps", "page");
  ASSERT_TRUE(CopySamplesOnce(t / "installed", folder.string(), error)) << error;
  EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"SPHERE.RLE", "SPHERE.ps"}));
  EXPECT_EQ(t.Read("data/parallaxor/samples/SPHERE.RLE"), "changed");
  // The installed folder must keep all its entries, including the two kinds that are not copied.
  EXPECT_EQ(NamesIn(t.Path() / "installed"), (std::vector<std::string>{"LINK.RLE", "SPHERE.RLE", "TORUS.RLE", "sub"}));
}

TEST(UserSamples, AFailedCopyLeavesNothingAndSaysWhere) {
  TempDir t;
  t.Write("installed/SPHERE.RLE", "sphere");
  // A plain file that blocks the path in two ways: as the samples folder itself, and as a parent
  // in which no folder can be created.
  t.Write("taken", "a file where the folder would go");
  struct Case {
    const char* Name;
    std::string Installed;
    std::string Folder;
    const char* ErrorPart;
  } cases[] = {
      {"a file in the folder's place", t / "installed", t / "taken", "it is not a folder"},
      {"a file in a parent's place", t / "installed", t / "taken/parallaxor/samples", "Not a directory"},
      {"no installed samples", t / "none", t / "copy/samples", "cannot read the sample pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string error;
    EXPECT_FALSE(CopySamplesOnce(c.Installed, c.Folder, error));
    EXPECT_NE(error.find(c.ErrorPart), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // The last case fails on reading the samples, after the parent folder "copy" was made. That
  // folder stays, but it must be empty; if it did not exist, NamesIn would throw.
  EXPECT_EQ(NamesIn(t.Path() / "copy"), std::vector<std::string>{}) << "no half copy, no temporary";
  // The file in the way belongs to the user, so a failed copy must neither replace nor change it.
  EXPECT_EQ(t.Read("taken"), "a file where the folder would go");
}

}  // namespace
}  // namespace px
