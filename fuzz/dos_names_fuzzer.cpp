// Arbitrary host names through the DOS name mapping and wildcard matching,
// first as pure functions, then on a real directory through the DOS
// services.
//
// Input: names separated by byte 0 (which no host name can hold); "/" is
// turned into "_" so that every name is one a Linux directory can hold.
// The first name doubles as a wildcard mask.
//
// Properties:
//   - every host name gets one DOS name, a valid upper-case 8.3 name, and no
//     two get the same one; the mapping does not depend on the order of the
//     listing; a valid 8.3 name that no other shares keeps itself;
//   - "*.*" matches every DOS name, a name matches itself, matching ignores
//     case;
//   - on disk: a directory search of "*.*" lists exactly those DOS names, and
//     opening each DOS name reads the host file it stands for.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/dos.h"
#include "platform/dos_names.h"

namespace {

using px::fuzz::Require;

constexpr std::size_t MaxNames = 16;

std::vector<std::string> SplitNames(const uint8_t* data, std::size_t size) {
  std::vector<std::string> names;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty() && cur != "." && cur != ".." && cur.size() <= 255) names.push_back(cur);
    cur.clear();
  };
  for (std::size_t i = 0; i < size && names.size() < MaxNames; ++i) {
    if (data[i] == 0) {
      flush();
    } else {
      cur.push_back(data[i] == '/' ? '_' : static_cast<char>(data[i]));
    }
  }
  if (names.size() < MaxNames) flush();
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());  // a directory holds each name once
  return names;
}

void CheckPureMapping(const std::vector<std::string>& host, std::vector<std::string>& dos) {
  dos = px::AssignShortNames(host);
  Require(dos.size() == host.size(), "not one DOS name per host name");
  std::set<std::string> seen;
  std::map<std::string, int> upperCount;
  for (const std::string& h : host) ++upperCount[px::UpperAscii(h)];
  for (std::size_t i = 0; i < host.size(); ++i) {
    const std::string& d = dos[i];
    Require(px::IsValidShortName(d), "an invalid 8.3 name: " + d);
    Require(px::UpperAscii(d) == d, "a DOS name in lower case: " + d);
    Require(seen.insert(d).second, "two host names share the DOS name " + d);
    if (px::IsValidShortName(host[i]) && upperCount[px::UpperAscii(host[i])] == 1)
      Require(d == px::UpperAscii(host[i]), "a valid unique 8.3 name did not keep itself: " + host[i]);
    Require(px::MatchesMask("*.*", d), "*.* does not match " + d);
    Require(px::MatchesMask(d, d), "a name does not match itself: " + d);
  }
  // The same names in another order give the same mapping.
  std::vector<std::string> reversed(host.rbegin(), host.rend());
  std::vector<std::string> dosReversed = px::AssignShortNames(reversed);
  for (std::size_t i = 0; i < host.size(); ++i)
    Require(dosReversed[host.size() - 1 - i] == dos[i], "the mapping depends on the listing order");
}

void CheckMask(const std::string& mask, const std::vector<std::string>& dos) {
  std::string lower = mask;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const std::string& d : dos)
    Require(px::MatchesMask(mask, d) == px::MatchesMask(lower, d) &&
                px::MatchesMask(mask, d) == px::MatchesMask(px::UpperAscii(mask), d),
            "matching depends on case");
}

void CheckOnDisk(const std::vector<std::string>& host, const std::vector<std::string>& dos) {
  px::fuzz::ScratchDir dir("names");
  std::vector<std::string> created;
  std::map<std::string, std::string> contentOf;  // DOS name -> content
  for (std::size_t i = 0; i < host.size(); ++i) {
    const std::string content = "file " + std::to_string(i);
    std::error_code ec;
    const std::string path = dir / host[i];
    px::fuzz::WriteHostFile(path, content.data(), content.size());
  }
  // The names as the directory holds them now (one may have failed to be
  // created, e.g. when too long for this file system).
  std::vector<std::string> present;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) present.push_back(e.path().filename().string());
  std::sort(present.begin(), present.end());
  const std::vector<std::string> presentDos = px::AssignShortNames(present);
  for (std::size_t i = 0; i < present.size(); ++i) {
    const auto it = std::find(host.begin(), host.end(), present[i]);
    Require(it != host.end(), "the directory holds a name that was not created");
    contentOf[presentDos[i]] = "file " + std::to_string(it - host.begin());
  }

  px::DosConfig cfg;
  cfg.DriveC = dir.Path();
  cfg.StartDir = dir.Path();
  px::Dos disk(cfg);
  px::DosSearch s;
  std::set<std::string> listed;
  for (int rc = disk.FindFirst("C:\\*.*", px::AttrAnyFile, s); rc == px::DosOk; rc = disk.FindNext(s))
    Require(listed.insert(s.Name).second, "a directory search lists a name twice: " + s.Name);
  std::set<std::string> expected;
  for (const auto& [name, content] : contentOf) expected.insert(name);
  Require(listed == expected, "the directory search does not list the mapped names");
  for (const auto& [name, content] : contentOf) {
    std::unique_ptr<px::DosFileReader> f = disk.OpenRead("C:\\" + name);
    Require(f != nullptr, "a listed DOS name cannot be opened: " + name);
    std::string got;
    uint8_t b = 0;
    while (f->ReadByte(b)) got.push_back(static_cast<char>(b));
    Require(got == content, "a DOS name opens another host file than its own: " + name);
  }
  (void)dos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> host = SplitNames(data, size);
  if (host.empty()) return 0;
  std::vector<std::string> dos;
  CheckPureMapping(host, dos);
  CheckMask(host.front(), dos);
  CheckOnDisk(host, dos);
  return 0;
}
