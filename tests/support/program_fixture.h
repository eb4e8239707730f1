// A whole program run for tests: a scripted front-end, drive C: mapped onto a
// fresh temporary directory (which is also the start directory), optionally
// A: and B: onto their own, the machine and a Program. Helpers put files on
// the drives, read the screen and run a piece of the program until the
// script has no input left.
//
//   TEST_F(ProgramTest, Something) {
//     Fe.Type("c");                      // script the input first
//     bool waiting = RunUntilExhausted([&] { SelectDrive(P()); });
//     EXPECT_EQ(Row(7).substr(...), ...);
//   }
//
// A test that needs other options builds its own: ProgramFixture f({.Vga = false});
//
// ProgramRun drives the whole program (RunProgram) from a script of keys:
//
//   ProgramRun r('c');                 // drive C at the drive prompt
//   r.Command(3).Key(' ');             // F3, Enter in the picker, the prompt
//   EXPECT_TRUE(r.Go());               // ends waiting for more input
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/main_program.h"
#include "program/program.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "support/scripted_frontend.h"
#include "platform/machine.h"
#include "support/faulty_host_fs.h"
#include "support/temp_dir.h"

namespace px::test {

struct ProgramOptions {
  bool Mouse = true;    // a mouse driver is installed
  bool Vga = true;      // the front-end can show the graphics screen
  bool DriveA = false;  // map A: onto a temporary directory of its own
  bool DriveB = false;  // the same for B:
  std::string StartIn = {};  // a folder below C:'s root ('/' between levels), made first, that C: starts in
};

class ProgramFixture {
 public:
  explicit ProgramFixture(ProgramOptions options = {}) {
    Fe.PixelsShown = options.Vga;
    if (options.DriveA) A_ = std::make_unique<TempDir>();
    if (options.DriveB) B_ = std::make_unique<TempDir>();
    DosConfig cfg;
    cfg.DriveC = C_.Path().string();
    std::filesystem::create_directories(C_.Path() / options.StartIn);
    cfg.StartDir = (C_.Path() / options.StartIn).string();
    if (A_) cfg.DriveA = A_->Path().string();
    if (B_) cfg.DriveB = B_->Path().string();
    Fs = std::make_shared<FaultyHostFs>();
    Disk_ = std::make_unique<Dos>(cfg, Fs);
    Machine_ = std::make_unique<Machine>(Fe, *Disk_);
    Machine_->Pointer.Installed = options.Mouse;
    Program_ = std::make_unique<Program>(*Machine_);
  }
  ProgramFixture(const ProgramFixture&) = delete;
  ProgramFixture& operator=(const ProgramFixture&) = delete;

  // The input script and the counters (beeps, pauses, waits).
  ScriptedFrontend Fe;
  // The host file system under the drives: the real one, with the faults a
  // test switches on (a full disk through DiskSpace, failing writes, ...).
  std::shared_ptr<FaultyHostFs> Fs;

  Program& P() { return *Program_; }
  Machine& M() { return *Machine_; }
  const Machine& M() const { return *Machine_; }
  Dos& Disk() { return *Disk_; }

  // The host directory behind drive 'A', 'B' or 'C'.
  std::filesystem::path DriveDir(char drive = 'C') const { return Drive(drive).Path(); }

  // Writes a file (relative path, '/' between directories, which are
  // created) on a drive and returns its host path.
  std::filesystem::path WriteFile(std::string_view relPath, std::string_view bytes, char drive = 'C') {
    return Drive(drive).Write(relPath, bytes);
  }
  // Copies a file of tests/fixtures onto a drive under a name of choice.
  std::filesystem::path CopyFixture(std::string_view fixture, std::string_view relPath, char drive = 'C') {
    return WriteFile(relPath, ReadHostFile(std::filesystem::path(PX_FIXTURES) / std::filesystem::path(fixture)), drive);
  }
  // Reads a file of a drive; empty when there is none.
  std::string ReadFile(std::string_view relPath, char drive = 'C') const {
    return ReadHostFile(DriveDir(drive) / std::filesystem::path(relPath));
  }
  bool FileExists(std::string_view relPath, char drive = 'C') const {
    return std::filesystem::exists(DriveDir(drive) / std::filesystem::path(relPath));
  }

  // Runs f until it returns or the program waits for input that the script
  // no longer has. True when it ended waiting (the usual end of a program
  // test), false when f returned. Other exceptions pass through.
  bool RunUntilExhausted(const std::function<void()>& f) {
    try {
      f();
    } catch (const ScriptExhausted&) {
      return true;
    }
    return false;
  }
  bool RunUntilExhausted(const std::function<void(Program&)>& f) {
    return RunUntilExhausted(std::function<void()>([&] { f(P()); }));
  }

  // The start of the text user interface as the program does it: the key
  // reader (mouse detection) and the window kit (screen detection).
  void StartInput() {
    P().Input.InitKeyInput();
    P().Win.Init();
  }

  // The screen. Row and Screen give Unicode text (for reading like the
  // screen); Chars gives code page 437 bytes from a cell on.
  std::string Row(int row) const { return Machine_->Screen.RowText(row); }
  std::string Screen() const { return Machine_->Screen.DumpRows(); }
  std::string Attrs() const { return Machine_->Screen.DumpAttrs(); }
  std::string Chars(int col, int row, int len) const {
    std::string s;
    for (int i = 0; i < len; ++i) s += static_cast<char>(Machine_->Screen.Get(col + i, row).Ch);
    return s;
  }
  // Cells col..col+len-1 of a row: as Unicode text, and as two hex digits
  // of attribute per cell (the forms of Screen and Attrs).
  std::string RowSlice(int row, int col, int len) const {
    std::string s;
    for (int i = 0; i < len; ++i) AppendUtf8(s, Cp437ToUnicode(Machine_->Screen.Get(col + i, row).Ch));
    return s;
  }
  std::string AttrSlice(int row, int col, int len) const {
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < len; ++i) {
      uint8_t a = Machine_->Screen.Get(col + i, row).Attr;
      s += hex[a >> 4];
      s += hex[a & 15];
    }
    return s;
  }
  uint8_t Ch(int col, int row) const { return Machine_->Screen.Get(col, row).Ch; }
  uint8_t Attr(int col, int row) const { return Machine_->Screen.Get(col, row).Attr; }
  // True when every cell of col..col+len-1 on the row has that attribute.
  bool AttrsAre(int col, int row, int len, uint8_t attr) const {
    for (int i = 0; i < len; ++i)
      if (Attr(col + i, row) != attr) return false;
    return true;
  }

 private:
  const TempDir& Drive(char drive) const {
    if (drive == 'A' && A_) return *A_;
    if (drive == 'B' && B_) return *B_;
    if (drive == 'C') return C_;
    throw std::logic_error("that drive is not mapped in this fixture");
  }

  TempDir C_;
  std::unique_ptr<TempDir> A_, B_;
  std::unique_ptr<Dos> Disk_;
  std::unique_ptr<Machine> Machine_;
  std::unique_ptr<Program> Program_;
};

// The same as a gtest fixture with the default options.
class ProgramTest : public ::testing::Test, public ProgramFixture {};

// The scan code of F1; F1 + n - 1 chooses item n of the main menu.
inline constexpr uint8_t ScanF1 = 59;

// A run of the whole program: the script is built first, then Go runs it
// until it ends (Exited, with its Code) or waits for input the script lacks.
class ProgramRun {
 public:
  explicit ProgramRun(ProgramOptions options = {}) : F(options) {}
  // Answers the drive prompt with that key first.
  explicit ProgramRun(char drive, ProgramOptions options = {}) : F(options) { Drive(drive); }

  ProgramFixture F;
  int Code = -1;
  bool Exited = false;

  ProgramRun& Drive(char letter = 'c') { return Key(static_cast<uint8_t>(letter)); }
  ProgramRun& Key(uint8_t c) {
    F.Fe.Key(c);
    return *this;
  }
  ProgramRun& Ext(uint8_t scan) {
    F.Fe.Extended(scan);
    return *this;
  }
  // Item n of the main menu by its function key.
  ProgramRun& Fkey(int n) { return Ext(static_cast<uint8_t>(ScanF1 + n - 1)); }
  // Command n; commands 1 to 3 then take the picker's entry under the bar.
  ProgramRun& Command(int n) {
    Fkey(n);
    if (n <= 3) Key(13);
    return *this;
  }
  // Command 2 or 3, then the key that answers its last prompt.
  ProgramRun& View() { return Command(2).Key(' '); }
  ProgramRun& Print() { return Command(3).Key(' '); }
  // Command 8 and "y" to the exit question.
  ProgramRun& Exit() { return Fkey(8).Key('y'); }

  // True when the run ended waiting for input, false when the program ended.
  bool Go() {
    Exited = !F.RunUntilExhausted([&] { Code = RunProgram(F.P()); });
    return !Exited;
  }
  void GoAndExit() {
    Exit();
    Go();
  }
};

}  // namespace px::test
