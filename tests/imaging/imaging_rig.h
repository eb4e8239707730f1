// A Program over the scripted front-end with drive C: on a fresh temporary
// directory, and helpers to build small .RLE files and run the reader on
// them the way the command loop does.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "imaging/file_validation.h"
#include "imaging/rle_reader.h"
#include "platform/dos.h"
#include "support/scripted_frontend.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "program/program.h"
#include "support/faulty_host_fs.h"
#include "support/temp_dir.h"

namespace px::test {

using DepthRow = std::array<uint8_t, 512>;

inline DosConfig DriveOn(const std::string& dir) {
  DosConfig c;
  c.DriveC = dir;
  c.StartDir = dir;
  return c;
}

inline std::string FixturePath(const std::string& name) { return std::string(PX_FIXTURES) + "/" + name; }

struct ImagingRig {
  TempDir Drive;
  ScriptedFrontend Fe;
  // The host file system under drive C:, with faults a test can switch on.
  std::shared_ptr<FaultyHostFs> Fs = std::make_shared<FaultyHostFs>();
  Dos Disk{DriveOn(Drive.Path().string()), Fs};
  Machine M{Fe, Disk};
  Program P{M};
  // Every hand-over, as the reader made it.
  std::vector<DepthRow> HandOvers;

  ImagingRig() {
    P.App.WorkDir = "C:\\";
    P.App.ScreenMaxX = Graphics::Width - 1;
    P.App.ScreenMaxY = Graphics::Height - 1;
    P.Reader.OnHandOver = [this](const std::array<uint8_t, 1025>& line) {
      DepthRow row{};
      std::copy_n(line.begin(), row.size(), row.begin());
      HandOvers.push_back(row);
    };
  }

  std::string HostPath(const std::string& name) const { return Drive / name; }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(HostPath(name), std::ios::binary) << bytes;
  }
  void PutFixture(const std::string& name) { Put(name, ReadHostFile(FixturePath(name))); }
  std::string Get(const std::string& name) const { return ReadHostFile(HostPath(name)); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(HostPath(name)); }
  // The names in the drive's directory.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Drive.Path())) names.insert(e.path().filename().string());
    return names;
  }

  // Decodes a file without the checksum pass (it only binds the file), in
  // text mode, so no footer is drawn.
  void Decode(const std::string& name, Command command = Command::ViewWhiteBlack) {
    HandOvers.clear();
    P.App.CommandCode = command;
    P.App.RleFileName = name;
    P.Reader.BoundPath = "C:\\" + name;
    ReadStereogramFile(P);
  }

  // The road of a view command on an active graphics screen: validation,
  // then decoding. Returns FileValid.
  bool View(const std::string& name, Command command) {
    HandOvers.clear();
    P.App.CommandCode = command;
    P.App.RleFileName = name;
    P.App.GraphMode = VgaHiMode;
    ValidateFile(P);
    if (P.App.FileValid) ReadStereogramFile(P);
    return P.App.FileValid;
  }

  // The road of command 3 (after the free-space check): text mode.
  bool Print(const std::string& name) {
    HandOvers.clear();
    P.App.CommandCode = Command::WritePostScript;
    P.App.RleFileName = name;
    P.App.GraphMode = NoGraphics;
    ValidateFile(P);
    if (P.App.FileValid) ReadStereogramFile(P);
    return P.App.FileValid;
  }
};

// Body bytes of an .RLE file.
struct Body {
  std::string Bytes;
  // A literal run: depth 0..63, count 0..222 (count + 1 samples).
  Body& L(int depth, int count) {
    Bytes.push_back(static_cast<char>(33 + depth));
    Bytes.push_back(static_cast<char>(33 + count));
    return *this;
  }
  // A reference k = 1..128 tokens back.
  Body& R(int k) {
    Bytes.push_back(static_cast<char>(33 + 63 + k));
    return *this;
  }
  Body& Raw(std::string_view s) {
    Bytes.append(s);
    return *this;
  }
};

inline std::string RleFile(const std::string& title, int h, int v, const Body& body) {
  std::string s = title + "\r\n";
  s.push_back(static_cast<char>(33 + h));
  s.push_back(static_cast<char>(33 + v));
  s += "\r\n";
  return s + body.Bytes;
}

// The checksum character that makes a file valid (0 when none exists).
inline char ChecksumFor(const std::string& bytes) {
  unsigned sum = 0;
  for (unsigned char b : bytes)
    if (b > 33) sum += b - 33;
  return sum % 64 == 0 ? '\0' : static_cast<char>(33 + sum % 64);
}

inline std::string WithChecksum(std::string bytes) {
  const char c = ChecksumFor(bytes);
  if (c == '\0') throw std::logic_error("no checksum character exists for this test file");
  bytes.push_back(c);
  bytes += "\r\n";
  return bytes;
}

// A depth row from runs of (value, entries).
inline DepthRow Runs(std::initializer_list<std::pair<int, int>> runs) {
  DepthRow row{};
  std::size_t i = 0;
  for (auto [value, n] : runs)
    for (int k = 0; k < n && i < row.size(); ++k) row[i++] = static_cast<uint8_t>(value);
  return row;
}

}  // namespace px::test
