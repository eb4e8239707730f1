/*
 * Exercises the DOS file services against a real temporary directory mapped as drive C: current
 * directories, searches, reading, replacing files and free space. Each test builds its tree
 * through the host file system, then talks to a Dos object in DOS paths and compares the results
 * with what the host really holds. Where a failure is needed, a FaultyHostFs is passed in and its
 * fields are set, often while the Dos object is already in use. Several tests are sequences in
 * which each call starts from the current directory left by the one before.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/dos.h"
#include "support/faulty_host_fs.h"
#include "support/temp_dir.h"

namespace px {
namespace {
namespace fs = std::filesystem;

// A fresh host directory for drive C, removed afterwards.
class DosServices : public ::testing::Test {
 protected:
  // Parent folders are made first, because an ofstream does not create them and would fail
  // silently.
  void File(const std::string& rel, const std::string& body = "x") {
    fs::create_directories((Root / rel).parent_path());
    std::ofstream(Root / rel, std::ios::binary) << body;
  }
  void Dir(const std::string& rel) { fs::create_directories(Root / rel); }
  std::string Read(const std::string& rel) {
    std::ifstream f(Root / rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  // start is a host path, not a DOS one; left empty, the drive root is the working directory.
  std::unique_ptr<Dos> MakeDos(std::string start = {}, std::shared_ptr<HostFs> hostFs = HostFs::Real()) {
    DosConfig c;
    c.DriveC = Root.string();
    c.StartDir = start.empty() ? Root.string() : start;
    return std::make_unique<Dos>(c, std::move(hostFs));
  }
  // The search state lives in s and is carried from FindFirst to FindNext. Any result other than
  // DosOk ends the loop, so a failed search looks the same as an empty one; tests that care about
  // the code call FindFirst themselves.
  std::vector<std::string> List(Dos& d, const Text& pattern, uint8_t attr = AttrAnyFile) {
    std::vector<std::string> names;
    DosSearch s;
    for (int r = d.FindFirst(pattern, attr, s); r == DosOk; r = d.FindNext(s)) names.push_back(s.Name);
    return names;
  }
  // Names in the directory, temporary files included.
  std::vector<std::string> HostNames(const std::string& rel = {}) {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(Root / rel)) v.push_back(e.path().filename().string());
    // The host lists a directory in no fixed order, so the names are sorted before they are
    // compared.
    std::sort(v.begin(), v.end());
    return v;
  }
  // Temp must stay declared before Root, which is initialised from it.
  test::TempDir Temp;
  fs::path Root = Temp.Path();
};

TEST_F(DosServices, CurrentDirectoryStartsInTheWorkingDirectoryUnderItsDosNames) {
  Dir("My Pictures/set one");
  auto d = MakeDos((Root / "My Pictures/set one").string());
  // Drive numbers are 0 for the current drive, 1 for A and 3 for C. Drive A has no host directory
  // here, yet still reports its root.
  EXPECT_EQ(d->CurrentDir(0), "C:\\MYPICT~1\\SETONE~1");
  EXPECT_EQ(d->CurrentDir(3), "C:\\MYPICT~1\\SETONE~1");
  EXPECT_EQ(d->CurrentDir(1), "A:\\");
  EXPECT_EQ(d->CurrentDrive(), 3);
  // A working directory outside the drive leaves C: at its root.
  EXPECT_EQ(MakeDos("/")->CurrentDir(3), "C:\\");
}

TEST_F(DosServices, ChangeDirResults) {
  Dir("PICS/SUB");
  File("FACE.RLE");
  std::string deep;
  for (int i = 0; i < 30; ++i) deep += (i ? "/" : "") + std::string("DEEPNAME");  // 30 x 9 > 255
  Dir(deep);
  // OUT leads off the drive and is refused below. INSIDE leads to a folder on the drive and is
  // accepted, and the current directory keeps the link's own name rather than that of its target.
  fs::create_directory_symlink("/etc", Root / "OUT");
  fs::create_directory_symlink(Root / "PICS", Root / "INSIDE");
  auto d = MakeDos();
  struct Case {
    const char* Path;
    int Result;
    const char* After;  // current directory of C: afterwards
  };
  // The order matters: "SUB" and ".." are relative to the row before. Extra ".." steps stop at the
  // root, and a refused change leaves the current directory as it was.
  const Case cases[] = {
      {"C:\\PICS", DosOk, "C:\\PICS"},      {"SUB", DosOk, "C:\\PICS\\SUB"},
      {"..", DosOk, "C:\\PICS"},            {"c:\\pics\\sub\\..\\..\\..\\..", DosOk, "C:\\"},
      {"C:\\NOPE", DosPathNotFound, "C:\\"}, {"C:\\FACE.RLE", DosPathNotFound, "C:\\"},
      {"A:\\", DosPathNotFound, "C:\\"},     {"D:\\", DosPathNotFound, "C:\\"},
      {"C:\\OUT", DosPathNotFound, "C:\\"},  {"C:\\INSIDE\\SUB", DosOk, "C:\\INSIDE\\SUB"},
      {"\\", DosOk, "C:\\"},                {"C:/PICS/SUB", DosOk, "C:\\PICS\\SUB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d->ChangeDir(c.Path), c.Result) << c.Path;
    EXPECT_EQ(d->CurrentDir(3), c.After) << c.Path;
  }
  std::string dosDeep = "C:";
  // Only 28 of the 30 existing levels are entered, so the next DEEPNAME is really there and can be
  // refused only for its length: 2 + 28 x 9 = 254, and one more level would make 263.
  for (int i = 0; i < 28; ++i) dosDeep += "\\DEEPNAME";
  EXPECT_EQ(d->ChangeDir(dosDeep), DosOk);  // 254 characters: with its "\" it fits a text
  EXPECT_EQ(d->ChangeDir("DEEPNAME"), DosPathNotFound);
  EXPECT_EQ(d->CurrentDir(0), dosDeep);
  // This folder sits beside the 28th level. From level 27 the path has 2 + 27 x 9 = 245
  // characters, and "\ABCDEFG.I" adds 10, which makes exactly 255.
  Dir(deep.substr(0, 27 * 9 - 1) + "/ABCDEFG.I");
  EXPECT_EQ(d->ChangeDir(".."), DosOk);
  EXPECT_EQ(d->ChangeDir("ABCDEFG.I"), DosPathNotFound) << "255 characters leave no room for the closing backslash";
}

TEST_F(DosServices, MappedDrivesAnswerAndBecomeCurrent) {
  Dir("a-disk/DATA");
  DosConfig c;
  c.DriveA = (Root / "a-disk").string();
  c.DriveB = (Root / "missing").string();
  c.DriveC = Root.string();
  Dos d(c);
  EXPECT_EQ(d.ChangeDir("B:\\"), DosPathNotFound);
  // A path with a drive letter changes the current drive as well as the directory on it, so
  // CurrentDir(0) and the bare name X.RLE below both refer to A.
  EXPECT_EQ(d.ChangeDir("A:\\DATA"), DosOk);
  EXPECT_EQ(d.CurrentDrive(), 1);
  EXPECT_EQ(d.CurrentDir(0), "A:\\DATA");
  // X.RLE does not exist; a name that matches no entry still gets a host path in the current
  // directory.
  EXPECT_EQ(d.HostPath("X.RLE"), (Root / "a-disk/DATA/X.RLE").string());
}

TEST_F(DosServices, SearchListsInStableOrderWithAttributesSizesAndDates) {
  File("PICS/b.rle", std::string(512, 'x'));
  File("PICS/A.RLE");
  File("PICS/LongNameOne.rle");
  File("PICS/notes.txt");
  File("PICS/.hidden.rle");
  Dir("PICS/SUB.RLE");
  Dir("PICS/ZDIR");
  // The link off the drive and the pipe below must not show up in any listing, although both names
  // would fit *.RLE.
  fs::create_symlink("/etc/passwd", Root / "PICS/LEAK.RLE");
  mkfifo((Root / "PICS/PIPE.RLE").c_str(), 0600);
  std::tm tm{};
  tm.tm_year = 93;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 9;
  tm.tm_min = 7;
  tm.tm_sec = 30;
  // A negative tm_isdst lets mktime work out daylight saving time itself, so the stamp is 9:07:30
  // local time in any zone.
  tm.tm_isdst = -1;
  auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  fs::last_write_time(Root / "PICS/b.rle", fs::file_time_type::clock::from_sys(when));

  auto faulty = std::make_shared<FaultyHostFs>();
  faulty->ReadOnly.insert((Root / "PICS/A.RLE").string());
  auto d = MakeDos({}, faulty);
  // The order is that of the DOS names, not the host names: by host bytes .hidden.rle would come
  // first and b.rle after ZDIR.
  EXPECT_EQ(List(*d, "C:\\PICS\\*.*"),
            (std::vector<std::string>{".", "..", "A.RLE", "B.RLE", "HIDDEN~1.RLE", "LONGNA~1.RLE", "NOTES.TXT",
                                      "SUB.RLE", "ZDIR"}));
  // The attribute argument adds kinds of entry to the ordinary files and does not filter by them.
  // With 0 the hidden file and the folder drop out, but the read-only A.RLE stays; AttrDirectory
  // then adds SUB.RLE to the same files.
  EXPECT_EQ(List(*d, "C:\\PICS\\*.RLE", 0), (std::vector<std::string>{"A.RLE", "B.RLE", "LONGNA~1.RLE"}));
  EXPECT_EQ(List(*d, "C:\\PICS\\*.RLE", AttrDirectory),
            (std::vector<std::string>{"A.RLE", "B.RLE", "LONGNA~1.RLE", "SUB.RLE"}));
  EXPECT_EQ(List(*d, "C:\\*.*"), (std::vector<std::string>{"PICS"})) << "a root has no . and ..";

  ASSERT_EQ(d->ChangeDir("C:\\PICS"), DosOk);
  DosSearch s;
  ASSERT_EQ(d->FindFirst("*.*", AttrAnyFile, s), DosOk);
  std::map<std::string, DosSearch> found;
  do found[s.Name] = s;
  while (d->FindNext(s) == DosOk);
  EXPECT_EQ(found["."].Attr, AttrDirectory);
  EXPECT_EQ(found["ZDIR"].Attr, AttrDirectory);
  EXPECT_EQ(found["A.RLE"].Attr, AttrArchive | AttrReadOnly);
  EXPECT_EQ(found["HIDDEN~1.RLE"].Attr, AttrArchive | AttrHidden);
  EXPECT_EQ(found["B.RLE"].Attr, AttrArchive);
  EXPECT_EQ(found["B.RLE"].Size, 512);
  // The date is in the high word and the time in the low one. The year counts from 1980 (1993
  // gives 13) and the seconds are stored halved (30 gives 15).
  EXPECT_EQ(found["B.RLE"].Time, uint32_t((13u << 9 | 3u << 5 | 5u) << 16 | (9u << 11 | 7u << 5 | 15u)));
  EXPECT_EQ(d->FindNext(s), DosNoMoreFiles) << "a finished search stays finished";
  EXPECT_EQ(d->FindFirst("C:\\NOPE\\*.*", AttrAnyFile, s), DosPathNotFound);
}

TEST_F(DosServices, FailedSearchesAndEntriesThatVanish) {
  File("PICS/A.RLE");
  File("PICS/B.RLE");
  File("PICS/C.RLE");
  auto faulty = std::make_shared<FaultyHostFs>();
  auto d = MakeDos({}, faulty);
  // B.RLE is removed after the listing, before its turn comes: passed over.
  faulty->BeforeOp = [&](std::string_view op, const std::string& path) {
    // The first Stat of A.RLE comes after the names were read and before B.RLE is looked at, which
    // is the moment wanted. The hook may run again, since removing a missing file does nothing.
    if (op == "Stat" && path == (Root / "PICS/A.RLE").string()) fs::remove(Root / "PICS/B.RLE");
  };
  EXPECT_EQ(List(*d, "C:\\PICS\\*.RLE"), (std::vector<std::string>{"A.RLE", "C.RLE"}));
  faulty->BeforeOp = nullptr;

  faulty->Unreadable.insert((Root / "PICS").string());
  DosSearch s;
  EXPECT_EQ(d->FindFirst("C:\\PICS\\*.*", AttrAnyFile, s), DosPathNotFound);
  EXPECT_EQ(d->ChangeDir("C:\\PICS"), DosPathNotFound);
  faulty->Unreadable.clear();

  ASSERT_EQ(d->ChangeDir("C:\\PICS"), DosOk);
  // The current directory disappears under the Dos object. Searching it must fail, but ".." must
  // still lead back to the root.
  fs::remove_all(Root / "PICS");
  EXPECT_NE(d->FindFirst("*.*", AttrAnyFile, s), DosOk);
  EXPECT_EQ(d->ChangeDir(".."), DosOk);
  EXPECT_EQ(d->CurrentDir(0), "C:\\");
}

TEST_F(DosServices, DosNamesMapBackForReadingAndReplacing) {
  File("PICS/LongNameOne.rle", "long");
  File("PICS/face.ps", "old");
  auto d = MakeDos();
  auto r = d->OpenRead("C:\\PICS\\LONGNA~1.RLE");
  ASSERT_TRUE(r);
  std::string got;
  for (uint8_t b; r->ReadByte(b);) got.push_back(static_cast<char>(b));
  EXPECT_EQ(got, "long");
  EXPECT_TRUE(r->AtEnd());
  // ReadByte returns false both at the end and on an error; Failed tells the two apart.
  EXPECT_FALSE(r->Failed());
  EXPECT_FALSE(d->OpenRead("C:\\PICS\\LongNameOne.rle")) << "the host name is not a DOS name";
  EXPECT_FALSE(d->OpenRead("C:\\PICS")) << "a directory is not a file";

  // FACE.ps stands for the existing face.ps: replaced in place.
  auto w = d->CreateText("C:\\PICS\\FACE.ps", 4);
  ASSERT_TRUE(w);
  w->Write("new");
  w->EndLine();
  EXPECT_EQ(Read("PICS/face.ps"), "old") << "nothing replaced before Commit";
  EXPECT_TRUE(w->Commit());
  EXPECT_EQ(Read("PICS/face.ps"), "new\r\n");
  // A name that stands for nothing is created exactly as written.
  w = d->CreateText("C:\\PICS\\LONGNA~1.ps", 64);
  ASSERT_TRUE(w);
  w->Write("x");
  EXPECT_TRUE(w->Commit());
  EXPECT_EQ(HostNames("PICS"), (std::vector<std::string>{"LONGNA~1.ps", "LongNameOne.rle", "face.ps"}));
  EXPECT_FALSE(d->CreateText("C:\\NODIR\\A.PS", 64));
  EXPECT_FALSE(d->CreateText("C:\\PICS", 64));
}

TEST_F(DosServices, EveryListedNameOpensTheHostFileItStandsFor) {
  const std::vector<std::string> hosts = {"FACE.RLE", "face.rle", "Face.Rle", "my pic.rle", "caf\xc3\xa9.rle",
                                          "back\\slash.rle", ".hidden.rle", "a.b.c.rle", "LONGNA~1.RLE",
                                          "LongNameOne.rle"};
  // Each file contains its own host name, so the text read back shows which host file a DOS name
  // led to.
  for (const std::string& h : hosts) File("D/" + h, "<" + h + ">");
  Dir("D/Sub Dir");
  File("D/Sub Dir/in.rle", "inside");
  auto d = MakeDos();
  ASSERT_EQ(d->ChangeDir("C:\\D"), DosOk);
  std::set<std::string> contents;
  int files = 0;
  DosSearch s;
  for (int r = d->FindFirst("*.*", AttrAnyFile, s); r == DosOk; r = d->FindNext(s)) {
    if (s.Attr & AttrDirectory) continue;
    ++files;
    auto f = d->OpenRead(s.Name);
    ASSERT_TRUE(f) << s.Name;
    std::string got;
    for (uint8_t b; f->ReadByte(b);) got.push_back(static_cast<char>(b));
    contents.insert(got);
  }
  // The count catches a file that is not listed. The set comparison catches two DOS names leading
  // to one file, since equal contents merge and another file's text is then absent.
  EXPECT_EQ(files, static_cast<int>(hosts.size()));
  std::set<std::string> want;
  for (const std::string& h : hosts) want.insert("<" + h + ">");
  EXPECT_EQ(contents, want) << "each DOS name leads to its own host file";
  EXPECT_EQ(d->ChangeDir("SUBDIR~1"), DosOk);
  EXPECT_TRUE(d->OpenRead("IN.RLE"));
}

TEST_F(DosServices, AFailedOrAbandonedWriterLeavesNoPartialFile) {
  File("OLD.PS", "old");
  // In FailWrite 0 means that no write fails, and in Space -1 means no limit. Abandon gives the
  // writer up and then still calls Commit, while Drop destroys it without a Commit.
  struct Case {
    const char* Name;
    int FailWrite;
    int64_t Space;
    bool FailClose, FailRename, Abandon, Drop;
  };
  const Case cases[] = {
      {"write fails", 2, -1, false, false, false, false}, {"disk full", 0, 10, false, false, false, false},
      {"close fails", 0, -1, true, false, false, false},  {"rename fails", 0, -1, false, true, false, false},
      {"abandoned", 0, -1, false, false, true, false},    {"dropped", 0, -1, false, false, false, true},
  };
  for (const Case& c : cases) {
    // OLD.PS exists and must keep its content; NEW.PS does not exist and must not appear.
    for (const char* target : {"OLD.PS", "NEW.PS"}) {
      auto faulty = std::make_shared<FaultyHostFs>();
      faulty->FailWriteNumber = c.FailWrite;
      faulty->DiskSpace = c.Space;
      faulty->FailClose = c.FailClose;
      faulty->FailRename = c.FailRename;
      auto d = MakeDos({}, faulty);
      auto w = d->CreateText(target, 8);
      ASSERT_TRUE(w) << c.Name;
      // The 100 bytes are more than the 10 that the "disk full" case allows.
      for (int i = 0; i < 10; ++i) w->Write("0123456789");
      if (c.Abandon) w->Abandon();
      if (c.Drop) w.reset();
      else
        EXPECT_FALSE(w->Commit()) << c.Name;
      // Except in the dropped case, the writer is still alive here, so the temporary file must be
      // gone once Commit has failed and not only when the writer is destroyed.
      EXPECT_EQ(HostNames(), std::vector<std::string>{"OLD.PS"}) << c.Name << " " << target;
      EXPECT_EQ(Read("OLD.PS"), "old") << c.Name;
    }
  }
  auto faulty = std::make_shared<FaultyHostFs>();
  faulty->ReadOnly.insert((Root / "OLD.PS").string());
  // The refusal comes from CreateText itself, before anything is written.
  EXPECT_FALSE(MakeDos({}, faulty)->CreateText("OLD.PS", 8)) << "a read-only file is not replaced";
}

TEST_F(DosServices, DiskFreeComesFromTheHostAndIsCapped) {
  auto faulty = std::make_shared<FaultyHostFs>();
  auto d = MakeDos({}, faulty);
  faulty->DiskSpace = 334000;
  EXPECT_EQ(d->DiskFree(0), 334000);
  faulty->DiskSpace = int64_t(1) << 40;
  // 2^40 does not fit a signed 32-bit number, so the largest one is reported instead.
  EXPECT_EQ(d->DiskFree(3), 0x7FFFFFFF);
  EXPECT_EQ(d->DiskFree(1), -1) << "drive A is not mapped";
  faulty->DiskSpace = -1;
  // The result must be positive, so the -1 set above is not passed on as a size and cannot be
  // mistaken for an unmapped drive.
  EXPECT_GT(d->DiskFree(0), 0);
}

}  // namespace
}  // namespace px
