// The whole program against hostile files, directories and disks, through
// the scripted front-end and the fault-injecting host file system: a picture
// that changes between its check and its decoding, 50 MB of spaces, names
// with every byte the host allows, a directory of 100,000 entries, link
// loops, a directory that cannot be read, a disk that fills up. Each time the
// program keeps working to a normal exit, loses no file, leaves no partial
// output and says what happened.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "support/program_fixture.h"

namespace px {
namespace {

namespace fs = std::filesystem;
using test::ProgramFixture;
using test::ProgramRun;
constexpr uint8_t ScanPgUp = 73;
constexpr uint8_t ScanRight = 77;
constexpr uint8_t ScanPgDn = 81;

constexpr std::string_view WriteFailed = " Cannot write PostScript file ";
constexpr std::string_view ReadFailedPrint = " File read error - no PostScript file written ";
constexpr std::string_view FormatFailedPrint = " File format error - no PostScript file written ";

// Every name on C:, sorted.
std::vector<std::string> Names(const ProgramRun& r) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(r.F.DriveDir())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
// The names on C: but the given one (which a test may have removed).
std::vector<std::string> Others(const ProgramRun& r, const std::string& name) {
  std::vector<std::string> names = Names(r);
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  return names;
}

bool IsCompletePage(const std::string& ps) {
  return ps.size() > 333000 && ps.compare(ps.size() - 10, 10, "showpage\r\n") == 0;
}

std::string Fixture(const std::string& name) {
  std::ifstream in(fs::path(PX_FIXTURES) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file with another title and a checksum character made to fit.
std::string Retitled(const std::string& rle, const std::string& title) {
  std::string file = title + rle.substr(rle.find("\r\n"));
  while (!file.empty() && (file.back() == '\r' || file.back() == '\n')) file.pop_back();
  file.pop_back();  // the old checksum character
  unsigned sum = 0;
  for (unsigned char b : file)
    if (b > 33) sum += b - 33u;
  if (sum % 64 == 0) throw std::logic_error("no checksum character fits this title");
  return file + static_cast<char>(33 + sum % 64) + "\r\n";
}

// ---------------------------------------------------------------------------
// A picture that changes between the checksum pass and the decoding.

struct ChangeCase {
  const char* Name;
  int Command;  // 2 view, 3 PostScript
  std::function<void(const fs::path& host)> Change;
  // For PostScript: the message shown, or empty when a complete page is the
  // right outcome (the changed file still decodes).
  std::string_view PrintMessage;
  // For a view: whether decoding must report a failure.
  bool ViewFails;
};

TEST(HostileFiles, APictureThatChangesBetweenItsCheckAndItsDecoding) {
  const std::string pyramid = Fixture("W08PYRAM.RLE");
  const std::string header = pyramid.substr(0, pyramid.find("\r\n") + 4);  // title, CR LF, H, V
  const ChangeCase cases[] = {
      {"shrinks to its header", 3, [&](const fs::path& h) { fs::resize_file(h, header.size()); },
       FormatFailedPrint, true},
      {"shrinks to half", 3, [&](const fs::path& h) { fs::resize_file(h, pyramid.size() / 2); }, "", false},
      {"grows by 5,000 runs", 3,
       [&](const fs::path& h) { std::ofstream(h, std::ios::app | std::ios::binary) << std::string(10000, '!'); },
       "", false},
      {"is replaced by a directory", 3,
       [&](const fs::path& h) {
         fs::remove(h);
         fs::create_directory(h);
       },
       ReadFailedPrint, true},
      {"is removed", 3, [&](const fs::path& h) { fs::remove(h); }, ReadFailedPrint, true},
      {"is replaced by a directory, in a view", 2,
       [&](const fs::path& h) {
         fs::remove(h);
         fs::create_directory(h);
       },
       "", true},
      {"shrinks to its header, in a view", 2, [&](const fs::path& h) { fs::resize_file(h, header.size()); }, "",
       true},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ProgramRun r('c');
    const fs::path host = r.F.WriteFile("PIC.RLE", pyramid);
    int opens = 0;
    bool changed = false;
    r.F.Fs->BeforeOp = [&](std::string_view op, const std::string& path) {
      // The second opening is the reader's, right after the check.
      if (op == "OpenRead" && path == host.string() && ++opens == 2 && !changed) {
        changed = true;
        c.Change(host);
      }
    };
    if (c.Command == 3)
      r.Print();
    else
      r.View();
    r.GoAndExit();
    EXPECT_TRUE(changed);
    EXPECT_TRUE(r.Exited);
    EXPECT_EQ(r.Code, 0);
    const Program& p = r.F.P();
    if (c.Command == 3) {
      if (c.PrintMessage.empty()) {
        EXPECT_FALSE(p.Reader.Failed()) << p.App.MessageText;
        EXPECT_TRUE(IsCompletePage(r.F.ReadFile("PIC.ps")));
        EXPECT_EQ(Others(r, "PIC.RLE"), (std::vector<std::string>{"PIC.ps"}));
      } else {
        EXPECT_TRUE(p.Reader.Failed());
        EXPECT_EQ(p.App.MessageText, c.PrintMessage);
        EXPECT_EQ(Others(r, "PIC.RLE"), std::vector<std::string>{}) << "no page, no temporary file";
      }
    } else {
      EXPECT_EQ(p.Reader.Failed(), c.ViewFails);
      if (c.ViewFails) {
        EXPECT_TRUE(p.App.MessageText.rfind("File read error", 0) == 0 ||
                    p.App.MessageText.rfind("File format error", 0) == 0)
            << p.App.MessageText;
      }
      EXPECT_EQ(Others(r, "PIC.RLE"), std::vector<std::string>{});
    }
  }
}

TEST(HostileFiles, FiftyMegabytesOfSpaces) {
  constexpr std::size_t Size = 50u << 20;
  {
    // Nothing but spaces: no checksum character, so no view and no page.
    ProgramRun r('c');
    r.F.WriteFile("SPACES.RLE", std::string(Size, ' '));
    r.View().Print().GoAndExit();
    EXPECT_TRUE(r.Exited);
    EXPECT_EQ(r.Code, 0);
    EXPECT_FALSE(r.F.P().App.FileValid);
    EXPECT_EQ(r.F.P().App.MessageText, "Checksum error - ");
    EXPECT_EQ(Names(r), (std::vector<std::string>{"SPACES.RLE"}));
  }
  {
    // The pyramid with 50 MB of spaces after its header: spaces count for
    // nothing, so the page is the pyramid's own.
    const std::string pyramid = Fixture("W08PYRAM.RLE");
    const std::size_t body = pyramid.find("\r\n") + 4;
    ProgramRun plain('c');
    plain.F.WriteFile("PYRAMID.RLE", pyramid);
    plain.Print().GoAndExit();
    ProgramRun padded('c');
    padded.F.WriteFile("PYRAMID.RLE", pyramid.substr(0, body) + std::string(Size, ' ') + pyramid.substr(body));
    padded.Print().GoAndExit();
    EXPECT_EQ(padded.Code, 0);
    const std::string page = padded.F.ReadFile("PYRAMID.ps");
    EXPECT_TRUE(IsCompletePage(page));
    EXPECT_TRUE(page == plain.F.ReadFile("PYRAMID.ps")) << "the spaces changed the page";
  }
}

// A picture with a long hole of zero bytes (sparse: it takes no disk) after
// its header: the validation and the reader walk it, and Esc stops either
// of them, for a view and for the page alike; the page is then not written.
TEST(HostileFiles, EscDuringTheReadOfALongFileEndsTheCommandWithNoPage) {
  constexpr off_t Hole = off_t{256} << 20;
  const std::string pyramid = Fixture("W08PYRAM.RLE");
  const std::size_t body = pyramid.find("\r\n") + 4;
  struct Case {
    const char* Name;
    int Command;
    int Polls;         // the front-end's looks before Esc arrives
    bool InValidation;  // where Esc lands: 256 MB take 4096 breaks of two looks each to check
  };
  const Case cases[] = {
      {"page, validation", 3, 10, true},
      {"page, reading", 3, 12000, false},
      {"view, validation", 2, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ProgramRun r('c');
    const fs::path pic = r.F.DriveDir() / "PYRAMID.RLE";
    {
      const int fd = ::open(pic.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, pyramid.data(), body), static_cast<ssize_t>(body));
      ASSERT_EQ(::lseek(fd, Hole, SEEK_CUR), static_cast<off_t>(body) + Hole);
      const std::string rest = pyramid.substr(body);
      ASSERT_EQ(::write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
      ::close(fd);
    }
    r.Command(c.Command);
    r.F.Fe.Key(27, ScriptedFrontend::When::AfterPolls, c.Polls);
    EXPECT_TRUE(r.Go());
    const Program& p = r.F.P();
    EXPECT_TRUE(p.Reader.ReadStopped);
    EXPECT_EQ(p.App.FileValid, !c.InValidation);
    EXPECT_FALSE(p.Reader.Failed());
    EXPECT_EQ(Names(r), std::vector<std::string>{"PYRAMID.RLE"}) << "no page, no temporary file";
    if (c.Command == 3) {
      EXPECT_NE(r.F.Chars(32, 19, 16), " PostScipt Done ");
    }
  }
}

// ---------------------------------------------------------------------------
// Names with every byte a Linux name can hold (all but "/" and NUL).

TEST(HostileNames, EveryByteTheHostAllowsMapsBackToItsOwnFile) {
  ProgramRun r('c');
  const std::string pyramid = Fixture("W08PYRAM.RLE");
  std::vector<std::string> hostNames;
  std::string chunk;
  for (int b = 1; b < 256; ++b) {
    if (b == '/') continue;
    chunk.push_back(static_cast<char>(b));
    if (chunk.size() == 40 || b == 255) {
      hostNames.push_back(chunk + ".RLE");
      chunk.clear();
    }
  }
  for (const std::string& n : hostNames) r.F.WriteFile(n, pyramid);
  std::set<std::string> opened;
  r.F.Fs->BeforeOp = [&](std::string_view op, const std::string& path) {
    if (op == "OpenRead") opened.insert(fs::path(path).filename().string());
  };
  // One view of every file: the picker lists them in DOS-name order, so the
  // k-th is k Right presses from the first.
  for (std::size_t k = 0; k < hostNames.size(); ++k) {
    r.Fkey(2);
    for (std::size_t i = 0; i < k; ++i) r.Ext(ScanRight);
    r.Key(13).Key(' ');
  }
  r.GoAndExit();
  EXPECT_TRUE(r.Exited);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(opened, std::set<std::string>(hostNames.begin(), hostNames.end()))
      << "every file, and only those, was opened";
  EXPECT_TRUE(r.F.P().App.FileValid);
  EXPECT_EQ(r.F.P().Reader.LineCounter, 512);
  EXPECT_EQ(Names(r).size(), hostNames.size());
}

// ---------------------------------------------------------------------------
// Hostile directories.

TEST(HostileDirectories, OneHundredThousandEntries) {
  ProgramRun r('c');
  const fs::path big = r.F.DriveDir() / "BIG.RLE";
  fs::create_directory(big);
  for (int i = 0; i < 100000; ++i) {
    const std::string name = (big / ("entry-" + std::to_string(1000000 + i) + ".dat")).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  r.F.WriteFile("BIG.RLE/AAAA.RLE", Fixture("W08PYRAM.RLE"));
  r.F.WriteFile("PIC.RLE", Fixture("W08PYRAM.RLE"));
  // Into BIG.RLE (entry 1 of the root's BIG.RLE, PIC.RLE), a few pages down and
  // back, then the picture: the page lists "..", AAAA.RLE, ... (the picker
  // passes over "."), and the bar starts on entry 2.
  r.Fkey(2).Key(13);
  for (int i = 0; i < 3; ++i) r.Ext(ScanPgDn);
  for (int i = 0; i < 3; ++i) r.Ext(ScanPgUp);
  r.Key(13).Key(' ');
  r.GoAndExit();
  EXPECT_TRUE(r.Exited);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.F.P().App.WorkDir, "C:\\BIG.RLE\\");
  EXPECT_EQ(r.F.P().App.RleFileName, "AAAA.RLE");
  EXPECT_TRUE(r.F.P().App.FileValid);
  EXPECT_EQ(r.F.P().Reader.LineCounter, 512);
}

TEST(HostileDirectories, LinkLoopsAreLeftOutAndADirectoryLinkBackUpDoesNotTrapThePicker) {
  ProgramRun r('c');
  const fs::path c = r.F.DriveDir();
  r.F.WriteFile("PIC.RLE", Fixture("W08PYRAM.RLE"));
  fs::create_symlink("LOOP.RLE", c / "LOOP.RLE");
  fs::create_symlink("B.RLE", c / "A.RLE");
  fs::create_symlink("A.RLE", c / "B.RLE");
  fs::create_directory(c / "SUB.RLE");
  fs::create_directory_symlink("..", c / "SUB.RLE" / "UP");
  // The root lists PIC.RLE and SUB.RLE only: the looping links would come
  // first, and the bar would start on one of them. So the first view shows
  // PIC.RLE.
  int handOvers = 0;
  r.F.P().Reader.OnHandOver = [&](const std::array<uint8_t, 1025>&) { ++handOvers; };
  std::set<std::string> opened;
  Text deepest;
  r.F.Fs->BeforeOp = [&](std::string_view op, const std::string& path) {
    if (op == "OpenRead") opened.insert(fs::path(path).filename().string());
    if (r.F.P().App.WorkDir.size() > deepest.size()) deepest = r.F.P().App.WorkDir;
  };
  r.Fkey(2).Key(13).Key(' ');
  // Then into SUB.RLE and round and round: in SUB.RLE the page is "..", UP
  // with the bar on UP; through UP the root's names are "..", PIC.RLE,
  // SUB.RLE with the bar on PIC.RLE. "C:\SUB.RLE" is 10 characters and each
  // turn adds 11 ("\UP\SUB.RLE"): after 22 turns and one more UP the path
  // is at the 255 characters a text holds, and the next SUB.RLE cannot be
  // entered. The picker stays usable and Esc leaves it.
  r.Fkey(2).Ext(ScanRight).Key(13);
  for (int i = 0; i < 23; ++i) r.Key(13).Ext(ScanRight).Key(13);
  r.Key(27).Key(' ');
  r.GoAndExit();
  EXPECT_TRUE(r.Exited);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(opened, std::set<std::string>{"PIC.RLE"});
  EXPECT_EQ(handOvers, 512);
  EXPECT_EQ(deepest.rfind("C:\\SUB.RLE\\UP\\SUB.RLE\\UP\\", 0), 0u) << deepest;
  EXPECT_LE(deepest.size(), 255u);
  EXPECT_GE(deepest.size(), 245u) << "the loop was not followed to the limit";
  EXPECT_TRUE(fs::is_symlink(c / "LOOP.RLE"));
}

TEST(HostileDirectories, ADirectoryThatCannotBeReadLeavesThePickerWorking) {
  // Permission bits do not stop root, who runs some tests: the fault-
  // injecting file system refuses the directory instead.
  ProgramRun r('c');
  r.F.WriteFile("PIC.RLE", Fixture("W08PYRAM.RLE"));
  r.F.WriteFile("LOCKED.RLE/INNER.RLE", Fixture("W08PYRAM.RLE"));
  r.F.Fs->Unreadable.insert((r.F.DriveDir() / "LOCKED.RLE").string());
  // LOCKED.RLE is entry 1; Enter cannot go in and the picker stays; Esc.
  r.Fkey(2).Key(13).Key(27).Key(' ');
  // Then PIC.RLE, entry 2, is still viewed.
  r.Fkey(2).Ext(ScanRight).Key(13).Key(' ');
  r.GoAndExit();
  EXPECT_TRUE(r.Exited);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.F.P().App.RleFileName, "PIC.RLE");
  EXPECT_TRUE(r.F.P().App.FileValid);
}

// ---------------------------------------------------------------------------
// A disk that fills up during the PostScript output.

struct DiskCase {
  const char* Name;
  std::string Title;
  std::function<void(FaultyHostFs&)> Fault;
};

TEST(HostileDisk, AFullDiskDuringThePageLeavesNoFileAndTheOldPageIntact) {
  const std::string pyramid = Fixture("W08PYRAM.RLE");
  const DiskCase cases[] = {
      // Exactly the 334,000 bytes the check asks for, but a title of 255
      // brackets makes the page 334,138 bytes.
      {"the page is larger than the free space", std::string(255, '('),
       [](FaultyHostFs& f) { f.DiskSpace = 334000; }},
      {"another program fills the disk meanwhile", "Pyramid",
       [](FaultyHostFs& f) {
         f.BeforeOp = [&f](std::string_view op, const std::string&) {
           if (op == "Write" && f.WriteCalls == 5) f.DiskSpace = f.BytesWritten + 1000;
         };
       }},
      {"closing the file fails", "Pyramid", [](FaultyHostFs& f) { f.FailClose = true; }},
      {"putting the file in place fails", "Pyramid", [](FaultyHostFs& f) { f.FailRename = true; }},
  };
  for (const DiskCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ProgramRun r('c');
    r.F.WriteFile("PIC.RLE", Retitled(pyramid, c.Title));
    r.F.WriteFile("PIC.ps", "the page of last week\r\n");
    c.Fault(*r.F.Fs);
    r.Print().GoAndExit();
    EXPECT_TRUE(r.Exited);
    EXPECT_EQ(r.Code, 0);
    EXPECT_TRUE(r.F.P().App.FileValid);
    EXPECT_TRUE(r.F.P().Reader.Failed());
    EXPECT_EQ(r.F.P().App.MessageText, WriteFailed);
    EXPECT_EQ(r.F.ReadFile("PIC.ps"), "the page of last week\r\n") << "the old page was lost";
    EXPECT_EQ(Names(r), (std::vector<std::string>{"PIC.RLE", "PIC.ps"}));
  }
}

TEST(HostileDisk, WhileThePageIsWrittenNothingOfItHasANameOnTheDisk) {
  // So a program killed halfway (a signal, a crash) leaves nothing behind.
  ProgramRun r('c');
  r.F.WriteFile("PIC.RLE", Fixture("W08PYRAM.RLE"));
  std::vector<std::vector<std::string>> seen;
  r.F.Fs->BeforeOp = [&](std::string_view op, const std::string&) {
    if (op == "Write") seen.push_back(Names(r));
  };
  r.Print().GoAndExit();
  EXPECT_EQ(r.Code, 0);
  ASSERT_FALSE(seen.empty());
  for (const auto& names : seen) EXPECT_EQ(names, (std::vector<std::string>{"PIC.RLE"}));
  EXPECT_TRUE(IsCompletePage(r.F.ReadFile("PIC.ps")));
}

}  // namespace
}  // namespace px
