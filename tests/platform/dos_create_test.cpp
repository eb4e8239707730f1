// Creating a text file under an exact host name: what an existing entry of
// that name may be, and what becomes of it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/dos.h"
#include "platform/host_fs.h"

namespace px {
namespace {
namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void Write(const fs::path& p, const std::string& body) { std::ofstream(p, std::ios::binary) << body; }

bool MakeSocket(const fs::path& p) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

TEST(DosCreate, AnExistingNameIsReplacedOnlyWhenItIsAFileOrLeadsToOne) {
  struct Case {
    const char* Name;
    // Puts the entry OUT.ps (and what it leads to) into the drive root d,
    // beside the folder off/ that is not on the drive.
    std::function<bool(const fs::path& d, const fs::path& off)> Arrange;
    bool Created;
    const char* Changed;  // the file (below the temp folder) that holds the new text, if any
  };
  const Case cases[] = {
      {"none", [](auto&, auto&) { return true; }, true, "drive/OUT.ps"},
      {"file", [](auto& d, auto&) { Write(d / "OUT.ps", "old"); return true; }, true, "drive/OUT.ps"},
      {"link to a file on the drive",
       [](auto& d, auto&) {
         Write(d / "real.ps", "old");
         fs::create_symlink("real.ps", d / "OUT.ps");
         return true;
       },
       true, "drive/real.ps"},
      {"link off the drive",
       [](auto& d, auto& off) {
         Write(off / "x.ps", "old");
         fs::create_symlink(off / "x.ps", d / "OUT.ps");
         return true;
       },
       false, nullptr},
      {"dangling link", [](auto& d, auto&) { fs::create_symlink("gone.ps", d / "OUT.ps"); return true; }, false,
       nullptr},
      {"link to a device", [](auto& d, auto&) { fs::create_symlink("/dev/null", d / "OUT.ps"); return true; }, false,
       nullptr},
      {"directory", [](auto& d, auto&) { return fs::create_directory(d / "OUT.ps"); }, false, nullptr},
      {"fifo", [](auto& d, auto&) { return ::mkfifo((d / "OUT.ps").c_str(), 0644) == 0; }, false, nullptr},
      {"socket", [](auto& d, auto&) { return MakeSocket(d / "OUT.ps"); }, false, nullptr},
      // Only root can make a device node.
      {"device",
       [](auto& d, auto&) { return ::mknod((d / "OUT.ps").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, false,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    char tmpl[] = "/tmp/px-create-XXXXXX";
    const fs::path top = fs::canonical(mkdtemp(tmpl));
    fs::create_directories(top / "drive");
    fs::create_directories(top / "off");
    if (!c.Arrange(top / "drive", top / "off")) {
      EXPECT_NE(::geteuid(), 0u) << "the entry could not be made";
      fs::remove_all(top);
      continue;
    }
    const fs::file_type kindBefore = fs::symlink_status(top / "drive/OUT.ps").type();
    DosConfig cfg;
    cfg.DriveC = (top / "drive").string();
    Dos dos(cfg, HostFs::Real());
    auto w = dos.CreateHostText("C:\\", "OUT.ps", 16);
    EXPECT_EQ(w != nullptr, c.Created);
    if (w) {
      w->Write("new");
      EXPECT_TRUE(w->Commit());
    }
    if (c.Changed) {
      EXPECT_EQ(Read(top / c.Changed), "new");
    }
    // The entry keeps its kind, unless there was none.
    if (kindBefore != fs::file_type::not_found) {
      EXPECT_EQ(fs::symlink_status(top / "drive/OUT.ps").type(), kindBefore);
    }
    if (fs::exists(top / "off/x.ps")) {
      EXPECT_EQ(Read(top / "off/x.ps"), "old");
    }
    // OUT.ps, and real.ps where the link leads: no temporary file is left.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(top / "drive")) ++entries, (void)e;
    EXPECT_EQ(entries, fs::exists(top / "drive/real.ps") ? 2u : 1u);
    fs::remove_all(top);
  }
}

}  // namespace
}  // namespace px
