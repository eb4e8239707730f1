// What rlekit reads and what it writes: default names, output targets of
// every kind, inputs that are not regular files, and signals mid-write.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include <turbojpeg.h>

#include "rlekit/image_io.h"
#include "rlekit_test_util.h"
#include "support/measured_run.h"

extern char** environ;

namespace px::rlekit::test {
namespace {

bool IsWholePage(const std::string& ps) {
  return ps.size() > 333579 && ps.compare(ps.size() - 10, 10, "showpage\r\n") == 0;
}

// The page is written under the picture's own name, and only a file of
// exactly that name is replaced: not one that shares its DOS alias.
TEST(RlekitFiles, DefaultPostScriptNameIsThePicturesOwnWithPs) {
  struct Case {
    std::string Picture;
    std::vector<std::string> Others;  // files there before, kept as they are
    std::string Page;
  };
  const Case cases[] = {
      {"MyPicture.rle", {"MyPictureOld.ps"}, "MyPicture.ps"},
      {"FACE.RLE", {}, "FACE.ps"},
      {"face.rle", {"FACE.PS"}, "face.ps"},
      {"W08PYRAM.RLE", {"w08pyram.ps"}, "W08PYRAM.ps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Picture);
    TempFolder dir;
    CopyFixture("W08PYRAM.RLE", dir / c.Picture);
    for (const std::string& other : c.Others) std::ofstream(dir / other) << "keep me";
    const CliResult r = Rlekit({"ps", dir / c.Picture});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, dir / c.Page + "\n");
    EXPECT_TRUE(IsWholePage(ReadText(dir / c.Page)));
    for (const std::string& other : c.Others) EXPECT_EQ(ReadText(dir / other), "keep me") << other;
    EXPECT_EQ(dir.Names().size(), 2 + c.Others.size());
  }
}

// Every kind of thing -o can name.
TEST(RlekitFiles, OutputTargets) {
  struct Case {
    const char* Name;
    std::function<std::string(TempFolder&)> Arrange;  // returns the -o name
    int Status;
    std::function<void(TempFolder&, const CliResult&)> Check;
  };
  const auto page = [](const std::string& path) { return IsWholePage(ReadText(path)); };
  const Case cases[] = {
      {"a new file",
       [](TempFolder& d) { return d / "out.ps"; }, 0,
       [&](TempFolder& d, const CliResult&) { EXPECT_TRUE(page(d / "out.ps")); }},
      {"an existing file is replaced",
       [](TempFolder& d) {
         std::ofstream(d / "out.ps") << "old";
         return d / "out.ps";
       },
       0, [&](TempFolder& d, const CliResult&) { EXPECT_TRUE(page(d / "out.ps")); }},
      {"a symlink is followed and kept",
       [](TempFolder& d) {
         fs::create_directory(d.Path() / "real");
         std::ofstream(d / "real/target.ps") << "old";
         fs::create_symlink("real/target.ps", d.Path() / "link.ps");
         return d / "link.ps";
       },
       0,
       [&](TempFolder& d, const CliResult&) {
         EXPECT_TRUE(fs::is_symlink(d.Path() / "link.ps"));
         EXPECT_TRUE(page(d / "real/target.ps"));
       }},
      {"a dangling symlink gets its target",
       [](TempFolder& d) {
         fs::create_symlink("made.ps", d.Path() / "link.ps");
         return d / "link.ps";
       },
       0,
       [&](TempFolder& d, const CliResult&) {
         EXPECT_TRUE(fs::is_symlink(d.Path() / "link.ps"));
         EXPECT_TRUE(page(d / "made.ps"));
       }},
      {"/dev/null is written, not replaced", [](TempFolder&) { return std::string("/dev/null"); }, 0,
       [](TempFolder&, const CliResult&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
      {"a FIFO is written directly",
       [](TempFolder& d) {
         EXPECT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
         return d / "pipe";
       },
       0, [](TempFolder& d, const CliResult&) { EXPECT_TRUE(fs::is_fifo(d.Path() / "pipe")); }},
      {"a full device says so", [](TempFolder&) { return std::string("/dev/full"); }, 2,
       [](TempFolder&, const CliResult& r) {
         EXPECT_EQ(r.Err, "rlekit: cannot write '/dev/full': No space left on device\n");
       }},
      {"a directory is refused",
       [](TempFolder& d) {
         fs::create_directory(d.Path() / "sub");
         return d / "sub";
       },
       2,
       [](TempFolder& d, const CliResult& r) {
         EXPECT_EQ(r.Err, "rlekit: cannot write '" + d / "sub" + "': it is a directory\n");
         EXPECT_TRUE(fs::is_empty(d.Path() / "sub"));
       }},
      {"a socket is refused",
       [](TempFolder& d) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         const std::string path = d / "sock";
         std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
         EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
         ::close(s);
         return path;
       },
       2,
       [](TempFolder& d, const CliResult& r) {
         EXPECT_EQ(r.Err, "rlekit: cannot write '" + d / "sock" + "': it is a socket\n");
         EXPECT_TRUE(fs::is_socket(d.Path() / "sock"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder dir;
    CopyFixture("W08PYRAM.RLE", dir / "PIC.RLE");
    const std::string target = c.Arrange(dir);
    std::string fromPipe;
    std::thread reader;
    if (fs::is_fifo(target))
      reader = std::thread([&] { fromPipe = ReadText(target); });
    const CliResult r = Rlekit({"ps", dir / "PIC.RLE", "-o", target});
    if (reader.joinable()) {
      reader.join();
      EXPECT_TRUE(IsWholePage(fromPipe));
    }
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    c.Check(dir, r);
    // No temporary file anywhere.
    for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
}

// A link under the output's name: the name rlekit makes up beside the
// picture is never followed (the link is replaced by the page), a name the
// user gave is followed as a shell would, except for a link that someone
// else planted in a shared sticky folder; the input itself is never
// written, whatever name reaches it.
TEST(RlekitFiles, LinksUnderTheOutputsName) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* Name;
    bool GivenName;      // -o PIC.ps, else the default name, also PIC.ps
    const char* LinkTo;  // what PIC.ps links to
    bool Shared;         // the folder is sticky and world-writable, the link another user's
    int Status;
    bool LinkReplaced;   // PIC.ps is a file with the page afterwards
  };
  const Case cases[] = {
      {"default name, link to another picture", false, "OTHER.RLE", false, 0, true},
      {"default name, planted link in a shared folder", false, "OTHER.RLE", true, 0, true},
      {"default name, link to the input", false, "PIC.RLE", false, 2, false},
      {"given name, link to the input", true, "PIC.RLE", false, 2, false},
      {"given name, planted link in a shared folder", true, "OTHER.RLE", true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Shared && !root) {
      std::cout << "skipped (a link of another user needs root): " << c.Name << "\n";
      continue;
    }
    TempFolder dir;
    CopyFixture("W08PYRAM.RLE", dir / "PIC.RLE");
    CopyFixture("W01SPHER.RLE", dir / "OTHER.RLE");
    const std::string other = ReadText(dir / "OTHER.RLE");
    const std::string picture = ReadText(dir / "PIC.RLE");
    fs::create_symlink(c.LinkTo, dir.Path() / "PIC.ps");
    if (c.Shared) {
      ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
      ASSERT_EQ(::lchown((dir / "PIC.ps").c_str(), 65534, 65534), 0);  // nobody's link
    }
    std::vector<std::string> args = {"ps", dir / "PIC.RLE"};
    if (c.GivenName) args.insert(args.end(), {"-o", dir / "PIC.ps"});
    const CliResult r = Rlekit(args);
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_EQ(ReadText(dir / "OTHER.RLE"), other);
    EXPECT_EQ(ReadText(dir / "PIC.RLE"), picture);
    EXPECT_EQ(fs::is_symlink(dir.Path() / "PIC.ps"), !c.LinkReplaced);
    if (c.LinkReplaced) {
      EXPECT_TRUE(IsWholePage(ReadText(dir / "PIC.ps")));
    }
    if (c.Status != 0) {
      EXPECT_NE(r.Err.find(dir / "PIC.ps"), std::string::npos) << r.Err;
    }
    EXPECT_EQ(dir.Names().size(), 3u) << "no temporary file";
  }
}

// A replaced output keeps its permissions, and its owner and group when
// rlekit runs as root; a name of the longest legal length is written.
TEST(RlekitFiles, AReplacedOutputKeepsItsOwnerAndModeAndALongNameIsWritten) {
  TempFolder dir;
  CopyFixture("W08PYRAM.RLE", dir / "PIC.RLE");
  const std::string out = dir / "out.ps";
  std::ofstream(out) << "old";
  ASSERT_EQ(::chmod(out.c_str(), 0604), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(out.c_str(), 1234, 5678), 0);
  }
  const std::string longName = dir / (std::string(252, 'n') + ".ps");
  for (const std::string& target : {out, longName}) {
    const CliResult r = Rlekit({"ps", dir / "PIC.RLE", "-o", target});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(IsWholePage(ReadText(target)));
  }
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }
  EXPECT_EQ(dir.Names().size(), 3u) << "no temporary file";
}

// -o /dev/stdout gives the page and nothing else on standard output.
TEST(RlekitFiles, StandardOutputHoldsOnlyThePage) {
  TempFolder dir;
  CopyFixture("W08PYRAM.RLE", dir / "PIC.RLE");
  const std::string rlekit = std::string(PX_BINARY_DIR) + "/tools/rlekit/rlekit";
  const std::string command = "'" + rlekit + "' ps '" + dir / "PIC.RLE" + "' -o /dev/stdout";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string page;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) page.append(buf, n);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(page.rfind("%!PS-Adobe-1.0\r\n", 0), 0u);
  EXPECT_TRUE(IsWholePage(page));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"PIC.RLE"});
}

// Inputs that are not regular files are refused at once, by name.
TEST(RlekitFiles, InputsMustBeRegularFiles) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "X.RLE").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.Path() / "Z.RLE");
  fs::create_directory(dir.Path() / "D.RLE");
  struct Case {
    std::string Input;
    std::string Why;
  };
  const Case inputs[] = {{dir / "X.RLE", "it is a FIFO, not a regular file"},
                         {dir / "Z.RLE", "it is a character device, not a regular file"},
                         {dir / "D.RLE", "it is a directory"}};
  for (const Case& in : inputs) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"check"}, {"info"}, {"decode", "-o", dir / "d.png"}, {"ps", "-o", dir / "p.ps"},
          {"png", "--view", "redblue", "-o", dir / "v.png"}, {"encode", "-o", dir / "E.RLE"}}) {
      SCOPED_TRACE(args[0] + " " + in.Input);
      args.insert(args.begin() + 1, in.Input);
      const CliResult r = Rlekit(args);  // a FIFO opened for reading would hang here
      EXPECT_EQ(r.Status, 2);
      EXPECT_EQ(r.Err, "rlekit: cannot read '" + in.Input + "': " + in.Why + "\n");
    }
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"D.RLE", "X.RLE", "Z.RLE"}));
}

// A small .RLE file: title, H and V, body, and the checksum character that
// makes it pass (worked out as the format defines it).
std::string RleWithChecksum(const std::string& title, int h, int v, const std::string& body) {
  std::string s = title + "\r\n" + char(33 + h) + char(33 + v) + "\r\n" + body;
  unsigned sum = 0;
  for (unsigned char b : s)
    if (b > 33) sum += b - 33;
  return s + char(33 + sum % 64) + "\r\n";
}

// check, ps and png give the same verdict: 1 only for what the viewer
// refuses; what the viewer takes but the format's rules forbid is a warning.
TEST(RlekitFiles, VerdictsAgreeWithTheViewer) {
  struct Case {
    const char* Name;
    std::string Bytes;
    int Status;
    std::string CheckSays;
  };
  // "a" is a reference one run back; "&$" a run of depth 5, 4 samples.
  std::string badSum = RleWithChecksum("Sum", 128, 1, "&$&$");
  badSum[badSum.size() - 3] = static_cast<char>(badSum[badSum.size() - 3] + 1);
  const Case cases[] = {
      {"valid", RleWithChecksum("Fine", 128, 1, "&$&$"), 0, ": valid\n"},
      {"reference before the first run", RleWithChecksum("Early", 128, 1, "a&$"), 0,
       ": valid, with a warning (the viewer shows and prints it all the same): "},
      {"checksum error", badSum, 1, ": invalid: checksum error\n"},
      {"token byte above 224", RleWithChecksum("Big", 128, 1, "&$\xE1&$"), 1, ": invalid: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder dir;
    std::ofstream(dir / "P.RLE", std::ios::binary) << c.Bytes;
    const CliResult check = Rlekit({"check", dir / "P.RLE"});
    EXPECT_EQ(check.Status, c.Status) << check.Out;
    EXPECT_EQ(check.Out.rfind(dir / "P.RLE" + c.CheckSays, 0), 0u) << check.Out;
    EXPECT_EQ(Rlekit({"ps", dir / "P.RLE", "-o", dir / "P.ps"}).Status, c.Status);
    EXPECT_EQ(Rlekit({"png", dir / "P.RLE", "--view", "redblue", "-o", dir / "P.png"}).Status, c.Status);
    EXPECT_EQ(Rlekit({"decode", dir / "P.RLE", "-o", dir / "D.png"}).Status, c.Status);
    EXPECT_EQ(fs::exists(dir / "P.ps"), c.Status == 0);
  }
}

using px::test::MeasuredRun;

// Runs the rlekit binary with its standard output in a file of dir.
MeasuredRun RunRlekitBinary(const TempFolder& dir, std::vector<std::string> args) {
  return px::test::RunMeasured(std::string(PX_BINARY_DIR) + "/tools/rlekit/rlekit", std::move(args),
                               dir / "stdout.txt");
}

// A file of any size is read as a stream: the same memory for a few hundred
// megabytes as for a few bytes. The gaps are holes of a sparse file (zero
// bytes, which both readers skip), so they take no disk.
TEST(RlekitFiles, AHugeInputIsReadWithLittleMemory) {
  constexpr off_t Gap = 128L << 20;
  const std::string picture = RleWithChecksum("Gap", 128, 1, "&$&$");
  const std::size_t split = picture.find("&$") + 2;  // the gap goes between the two runs
  struct Case {
    const char* Name;
    std::string Head, Tail;  // the bytes before and after the gap
    int Status;
    std::string Check;  // check's line after the file's name
    std::string InfoStarts;
  };
  const Case cases[] = {
      {"nothing but zero bytes", "", "", 1, ": invalid: checksum error; the file ends before the title\n",
       "File:        {}\nChecksum:    missing\nFault:       the file ends before the title\n"},
      {"a picture with a gap in its body", picture.substr(0, split), picture.substr(split), 0, ": valid\n",
       "File:        {}\nTitle:       Gap\nH repeat:    128 (4 samples a line)\nV repeat:    1\nLines:       2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder dir;
    std::ofstream(dir / "SMALL.RLE", std::ios::binary) << c.Head << c.Tail;
    const std::string big = dir / "BIG.RLE";
    std::ofstream(big, std::ios::binary) << c.Head;
    fs::resize_file(big, c.Head.size() + Gap);
    std::ofstream(big, std::ios::binary | std::ios::app) << c.Tail;
    ASSERT_EQ(fs::file_size(big), c.Head.size() + Gap + c.Tail.size());
    for (const char* command : {"check", "info"}) {
      SCOPED_TRACE(command);
      const MeasuredRun small = RunRlekitBinary(dir, {command, dir / "SMALL.RLE"});
      const MeasuredRun huge = RunRlekitBinary(dir, {command, big});
      ASSERT_EQ(huge.Status, c.Status) << huge.Out;
      EXPECT_EQ(small.Status, c.Status);
      if (std::string(command) == "check") {
        EXPECT_EQ(huge.Out, big + c.Check);
      } else {
        std::string info = c.InfoStarts;
        info.replace(info.find("{}"), 2, big);
        EXPECT_EQ(huge.Out.rfind(info, 0), 0u) << huge.Out;
      }
      // Held whole, the file alone would add 128 MB.
      EXPECT_LT(huge.PeakKb - small.PeakKb, 16L << 10) << "peak " << huge.PeakKb << " KB, " << small.PeakKb
                                                       << " KB for the same without the gap";
    }
  }
}

// A small depth image or texture with a long tail after its last pixel (a
// sparse hole: no disk) is decoded as a stream: memory follows the 64 x 64
// pixels the header declares, not the 3 GB of the file. A file under /proc
// reads as what its size at open says: nothing, refused with its name.
TEST(RlekitFiles, ImagesAreDecodedAsAStreamWithMemoryOfTheirDeclaredSize) {
  constexpr uintmax_t Tail = uintmax_t{3} << 30;
  TempFolder dir;
  std::vector<uint8_t> grey(64 * 64);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i % 64 * 4);
  std::string error;
  ASSERT_TRUE(WriteGreyPng(dir / "d.png", 64, 64, grey, error)) << error;
  std::ofstream(dir / "d.pgm", std::ios::binary) << "P5\n64 64\n255\n"
                                                  << std::string(grey.begin(), grey.end());
  {
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(tj, grey.data(), 64, 0, 64, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 90, 0), 0);
    std::ofstream(dir / "d.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(tj);
  }
  struct Case {
    const char* Name;
    std::string Image;
    bool Texture;  // as the texture of a stereogram, else as the depth image to encode
  };
  const Case cases[] = {
      {"PNG depth", "d.png", false}, {"PGM depth", "d.pgm", false}, {"JPEG depth", "d.jpg", false},
      {"PNG texture", "d.png", true}, {"JPEG texture", "d.jpg", true},
  };
  const auto run = [&](const Case& c, const std::string& image) {
    if (c.Texture)
      return RunRlekitBinary(dir, {"stereogram", dir / "d.png", "--size", "800x64", "--texture", image, "-o", dir / "s.png"});
    return RunRlekitBinary(dir, {"encode", image, "-o", dir / "e.RLE"});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string padded = dir / ("padded-" + c.Image);
    fs::copy_file(dir / c.Image, padded, fs::copy_options::overwrite_existing);
    fs::resize_file(padded, fs::file_size(padded) + Tail);
    const MeasuredRun plain = run(c, dir / c.Image);
    const MeasuredRun huge = run(c, padded);
    ASSERT_EQ(plain.Status, 0) << plain.Out;
    EXPECT_EQ(huge.Status, 0) << huge.Out;
    EXPECT_LT(huge.PeakKb - plain.PeakKb, 16L << 10) << "peak " << huge.PeakKb << " KB, " << plain.PeakKb
                                                     << " KB without the tail";
  }
  for (bool texture : {false, true}) {
    const CliResult r =
        texture ? Rlekit({"stereogram", dir / "d.png", "--size", "800x64", "--texture", "/proc/self/pagemap", "-o", dir / "p.png"})
                : Rlekit({"encode", "/proc/self/pagemap", "-o", dir / "p.RLE"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("/proc/self/pagemap"), std::string::npos) << r.Err;
  }
}

// A wide oversampled stereogram takes tens of megabytes a thread: many
// threads must not take more than the generator's budget of 1 GiB for the
// bands in flight, and give the same picture as one thread.
TEST(RlekitFiles, TheStereogramsMemoryIsBoundedWhateverTheThreads) {
  TempFolder dir;
  std::vector<uint8_t> grey(64 * 64);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i % 64 * 4);
  std::string error;
  ASSERT_TRUE(WriteGreyPng(dir / "d.png", 64, 64, grey, error)) << error;
  const auto run = [&](int threads) {
    return RunRlekitBinary(dir, {"stereogram", dir / "d.png", "--size", "200000x128", "--oversample", "8", "--seed",
                                 "5", "--threads", std::to_string(threads), "-o",
                                 dir / ("t" + std::to_string(threads) + ".png")});
  };
  const MeasuredRun one = run(1);
  const MeasuredRun many = run(128);
  ASSERT_EQ(one.Status, 0) << one.Out;
  ASSERT_EQ(many.Status, 0) << many.Out;
  EXPECT_LT(many.PeakKb, (1L << 20) + one.PeakKb) << "peak " << many.PeakKb << " KB on 128 threads, " << one.PeakKb
                                                  << " KB on one";
  EXPECT_TRUE(ReadText(dir / "t1.png") == ReadText(dir / "t128.png")) << "the threads changed the picture";
}

// A signal while the page is written leaves the folder as it was, or with
// the whole page: never a part of it or a temporary file.
TEST(RlekitFiles, ASignalMidWriteLeavesNothingBehind) {
  const std::string rlekit = std::string(PX_BINARY_DIR) + "/tools/rlekit/rlekit";
  int interrupted = 0;
  // No core files from the signals whose default leaves one.
  struct rlimit noCore {0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                  SIGSYS}) {
    for (int delayUs : {0, 1000, 2000, 4000, 6000, 9000, 14000}) {
      SCOPED_TRACE(testing::Message() << "signal " << sig << " after " << delayUs << " us");
      TempFolder dir;
      CopyFixture("W01SPHER.RLE", dir / "PIC.RLE");
      const std::string out = dir / "PIC.ps";
      std::vector<std::string> args = {rlekit, "ps", dir / "PIC.RLE", "-o", out};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      pid_t pid = 0;
      ASSERT_EQ(posix_spawn(&pid, rlekit.c_str(), &actions, nullptr, argv.data(), environ), 0);
      posix_spawn_file_actions_destroy(&actions);
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      ::kill(pid, sig);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      const std::vector<std::string> names = dir.Names();
      if (WIFSIGNALED(status)) {
        ++interrupted;
        EXPECT_EQ(WTERMSIG(status), sig);
        if (names.size() == 2) EXPECT_TRUE(IsWholePage(ReadText(out)));  // the rename came first
        else EXPECT_EQ(names, std::vector<std::string>{"PIC.RLE"});
      } else {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(names, (std::vector<std::string>{"PIC.RLE", "PIC.ps"}));
        EXPECT_TRUE(IsWholePage(ReadText(out)));
      }
    }
  }
  EXPECT_GT(interrupted, 0) << "no run was interrupted: the delays are too long for this machine";
}

}  // namespace
}  // namespace px::rlekit::test
