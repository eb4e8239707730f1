// Arbitrary key and mouse input to the whole program, from the drive prompt
// on: the main menu, the settings commands, the directory picker (pages,
// subdirectories, a long listing), the views, the PostScript command and
// the prompts, on a drive with a few pictures, a broken one, a subdirectory
// and more entries than a page holds.
//
// Input: each byte is one event of a small table (letters the prompts take,
// Enter, Esc, space, arrows, pages, F1..F8, mouse moves and buttons). A fresh
// Program runs for each input until it ends or waits for input the script
// no longer has.
//
// Properties: no crash or undefined behaviour; the text-window kit never
// stops the program with its fatal message (that would be a misuse of the
// kit by the program); an exit ends with code 0; a PostScript file on the
// drive is always complete.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/main_program.h"
#include "program/program.h"
#include "fuzz_support.h"
#include "platform/dos.h"
#include "support/scripted_frontend.h"
#include "platform/machine.h"
#include "tui/win_kit.h"

namespace {

using px::fuzz::Require;

struct Drive {
  px::fuzz::ScratchDir Dir{"keys"};
  Drive() {
    const std::string fixtures = PX_FUZZ_FIXTURES;
    const std::string pyramid = px::fuzz::ReadHostFile(fixtures + "/W08PYRAM.RLE");
    const std::string letters = px::fuzz::ReadHostFile(fixtures + "/W05LETTR.RLE");
    px::fuzz::WriteHostFile(Dir / "PYRAMID.RLE", pyramid.data(), pyramid.size());
    px::fuzz::WriteHostFile(Dir / "LETTERS.RLE", letters.data(), letters.size());
    const std::string broken = pyramid.substr(0, pyramid.size() / 2);
    px::fuzz::WriteHostFile(Dir / "BROKEN.RLE", broken.data(), broken.size());
    std::filesystem::create_directory(Dir / "MORE.RLE");
    for (int i = 0; i < 60; ++i) {
      const std::string name = Dir / ("MORE.RLE/F" + std::to_string(i) + (i % 3 ? ".RLE" : ".TXT"));
      px::fuzz::WriteHostFile(name, pyramid.data(), pyramid.size());
    }
  }
};

Drive& TheDrive() {
  static Drive drive;
  return drive;
}

void AddEvent(px::ScriptedFrontend& fe, uint8_t b) {
  static const char keys[] = {'a', 'b', 'c', 'y', 'n', 'Y', 'N', 13, 27, ' '};
  static const uint8_t scans[] = {72, 80, 75, 77, 73, 81, 71, 79, 59, 60, 61, 62, 63, 64, 65, 66};
  const unsigned n = b % 40;
  if (n < 10) {
    fe.Key(static_cast<uint8_t>(keys[n]));
  } else if (n < 26) {
    fe.Extended(scans[n - 10]);
  } else if (n < 34) {
    static const int moves[8][2] = {{0, -16}, {0, 16}, {-16, 0}, {16, 0}, {0, -40}, {0, 40}, {-40, 0}, {40, 0}};
    fe.MoveMouse(moves[n - 26][0], moves[n - 26][1]);
  } else if (n < 36) {
    fe.Click(n == 34 ? 1 : 2);
  } else if (n == 36) {
    fe.Key(static_cast<uint8_t>(b));  // any character at all
  } else {
    fe.Extended(static_cast<uint8_t>(b & 0x7F));  // any extended key
  }
}

void CheckPages(const std::string& dir) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.path().extension() != ".ps") continue;
    const std::string ps = px::fuzz::ReadHostFile(e.path().string());
    Require(ps.size() > 333000 && ps.compare(ps.size() - 10, 10, "showpage\r\n") == 0,
            "an incomplete PostScript file: " + e.path().string());
    std::filesystem::remove(e.path());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 400) return 0;  // long scripts only repeat what short ones reach
  Drive& drive = TheDrive();
  px::ScriptedFrontend fe;
  px::DosConfig cfg;
  cfg.DriveC = drive.Dir.Path();
  cfg.StartDir = drive.Dir.Path();
  px::Dos disk(cfg);
  px::Machine m(fe, disk);
  m.Pointer.Installed = size > 0 && (data[0] & 1);
  auto program = std::make_unique<px::Program>(m);
  for (std::size_t i = 1; i < size; ++i) AddEvent(fe, data[i]);
  try {
    const int code = px::RunProgram(*program);
    Require(code == 0, "the program ended with a code other than 0");
  } catch (const px::ScriptExhausted&) {
    // the usual end: waiting for more input
  } catch (const px::FatalStop& stop) {
    px::fuzz::Violated("the window kit stopped the program: " + stop.Line);
  }
  CheckPages(drive.Dir.Path());
  return 0;
}
