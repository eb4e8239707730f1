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

TEST(DosCreate, AnExistingNameIsReplacedWhenItIsAFileOrALinkAndALinkNeverLeadsTheTextElsewhere) {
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
      // A link is replaced by the file; where it led keeps its content.
      {"link to a file on the drive",
       [](auto& d, auto&) {
         Write(d / "real.ps", "old");
         fs::create_symlink("real.ps", d / "OUT.ps");
         return true;
       },
       true, "drive/OUT.ps"},
      {"link off the drive",
       [](auto& d, auto& off) {
         Write(off / "x.ps", "old");
         fs::create_symlink(off / "x.ps", d / "OUT.ps");
         return true;
       },
       true, "drive/OUT.ps"},
      {"dangling link", [](auto& d, auto&) { fs::create_symlink("gone.ps", d / "OUT.ps"); return true; }, true,
       "drive/OUT.ps"},
      {"link to a device", [](auto& d, auto&) { fs::create_symlink("/dev/null", d / "OUT.ps"); return true; }, true,
       "drive/OUT.ps"},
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
    // A refused entry keeps its kind; a replaced one is a file now.
    if (!c.Created && kindBefore != fs::file_type::not_found) {
      EXPECT_EQ(fs::symlink_status(top / "drive/OUT.ps").type(), kindBefore);
    }
    if (c.Created) {
      EXPECT_EQ(fs::symlink_status(top / "drive/OUT.ps").type(), fs::file_type::regular);
    }
    if (fs::exists(top / "drive/real.ps")) {
      EXPECT_EQ(Read(top / "drive/real.ps"), "old");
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

// The page's name must not be the picture it is made from, under any of the
// names that reach it; the picture then stays as it was.
TEST(DosCreate, TheSourceFileIsNeverReplacedUnderAnyNameThatReachesIt) {
  struct Case {
    const char* Name;
    std::function<void(const fs::path& d)> Arrange;
  };
  const Case cases[] = {
      {"link", [](auto& d) { fs::create_symlink("PIC.RLE", d / "OUT.ps"); }},
      {"link through ..", [](auto& d) { fs::create_symlink("../drive/PIC.RLE", d / "OUT.ps"); }},
      {"hard link", [](auto& d) { fs::create_hard_link(d / "PIC.RLE", d / "OUT.ps"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    char tmpl[] = "/tmp/px-create-XXXXXX";
    const fs::path top = fs::canonical(mkdtemp(tmpl));
    fs::create_directories(top / "drive");
    Write(top / "drive/PIC.RLE", "picture");
    c.Arrange(top / "drive");
    DosConfig cfg;
    cfg.DriveC = (top / "drive").string();
    Dos dos(cfg, HostFs::Real());
    EXPECT_FALSE(dos.CreateHostText("C:\\", "OUT.ps", 16, "C:\\PIC.RLE"));
    EXPECT_EQ(Read(top / "drive/PIC.RLE"), "picture");
    // Without the source named, the same name is an ordinary output.
    auto w = dos.CreateHostText("C:\\", "OUT.ps", 16);
    ASSERT_TRUE(w);
    w->Write("page");
    EXPECT_TRUE(w->Commit());
    EXPECT_EQ(Read(top / "drive/PIC.RLE"), "picture");
    EXPECT_EQ(Read(top / "drive/OUT.ps"), "page");
    fs::remove_all(top);
  }
}

// A replaced file keeps its owner, group and permissions (a change of owner
// needs root), and a name as long as the system allows is written.
TEST(DosCreate, AReplacedFileKeepsItsOwnerAndModeAndALongNameIsWritten) {
  char tmpl[] = "/tmp/px-create-XXXXXX";
  const fs::path top = fs::canonical(mkdtemp(tmpl));
  const std::string longName = std::string(252, 'n') + ".ps";
  Write(top / "OUT.ps", "old");
  ::chmod((top / "OUT.ps").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((top / "OUT.ps").c_str(), 1234, 5678), 0);
  }
  DosConfig cfg;
  cfg.DriveC = top.string();
  Dos dos(cfg, HostFs::Real());
  for (const std::string& name : {std::string("OUT.ps"), longName}) {
    SCOPED_TRACE(name.size());
    auto w = dos.CreateHostText("C:\\", name, 16);
    ASSERT_TRUE(w);
    w->Write("new");
    EXPECT_TRUE(w->Commit());
    EXPECT_EQ(Read(top / name), "new");
  }
  struct stat st {};
  ASSERT_EQ(::stat((top / "OUT.ps").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(top)) ++entries, (void)e;
  EXPECT_EQ(entries, 2u) << "no temporary file is left";
  fs::remove_all(top);
}

}  // namespace
}  // namespace px
