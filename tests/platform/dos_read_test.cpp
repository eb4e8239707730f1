// Reading a file through the drives: up to the size it has when it is
// opened, so a file that never ends or keeps growing is still read to an end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dos.h"
#include "platform/host_fs.h"

namespace px {
namespace {
namespace fs = std::filesystem;

std::size_t ReadAll(DosFileReader& r) {
  std::size_t n = 0;
  uint8_t b = 0;
  while (r.ReadByte(b)) ++n;
  return n;
}

TEST(DosRead, AFileEndsAtTheSizeItHadWhenItWasOpened) {
  {
    // The kernel gives no end to this file and calls its size 0.
    DosConfig cfg;
    cfg.DriveC = "/proc/self";
    Dos dos(cfg, HostFs::Real());
    auto r = dos.OpenRead("C:\\PAGEMAP");
    ASSERT_TRUE(r);
    EXPECT_EQ(ReadAll(*r), 0u);
    EXPECT_FALSE(r->Failed());
  }
  {
    // A file that grows while it is read.
    char tmpl[] = "/tmp/px-read-XXXXXX";
    const fs::path top = fs::canonical(mkdtemp(tmpl));
    std::ofstream(top / "GROWS.RLE", std::ios::binary) << std::string(10000, 'a');
    DosConfig cfg;
    cfg.DriveC = top.string();
    Dos dos(cfg, HostFs::Real());
    auto r = dos.OpenRead("C:\\GROWS.RLE");
    ASSERT_TRUE(r);
    std::ofstream(top / "GROWS.RLE", std::ios::binary | std::ios::app) << std::string(50000, 'b');
    EXPECT_EQ(ReadAll(*r), 10000u);
    fs::remove_all(top);
  }
}

}  // namespace
}  // namespace px
