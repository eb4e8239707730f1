// A host file system for tests: it passes everything to another one (the
// real one by default) and fails, fills or changes things when a test asks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/host_fs.h"

namespace px {

// A host file system that passes everything to another one, with faults a
// test switches on.
class FaultyHostFs : public HostFs {
 public:
  explicit FaultyHostFs(std::shared_ptr<HostFs> base = HostFs::Real()) : Base_(std::move(base)) {}

  // When not negative: the disk has this many bytes free; FreeBytes reports
  // what is left of it and a write beyond it fails, as on a full disk.
  int64_t DiskSpace = -1;
  // When above 0: that write call (counted from 1 over all files) fails.
  int FailWriteNumber = 0;
  // Closing a written file fails.
  bool FailClose = false;
  // Renames fail.
  bool FailRename = false;
  // Directories that cannot be listed or entered, and entries the user may
  // not write, by host path (permission bits do not stop root, who runs
  // some tests).
  std::set<std::string> Unreadable;
  std::set<std::string> ReadOnly;
  // Called before each operation with its name ("ListDir", "Stat",
  // "RealPath", "CanEnter", "FreeBytes", "OpenRead", "CreateNew", "Write",
  // "Rename", "Remove") and path; a test removes a file here.
  std::function<void(std::string_view op, const std::string& path)> BeforeOp;

  int WriteCalls = 0;
  int64_t BytesWritten = 0;

  bool ListDir(const std::string& dir, const std::function<void(const HostDirEntry&)>& each) override;
  HostStat Stat(const std::string& path, bool followLinks) override;
  std::string RealPath(const std::string& path) override;
  bool CanEnter(const std::string& dir) override;
  int64_t FreeBytes(const std::string& path) override;
  std::unique_ptr<HostReadFile> OpenRead(const std::string& path) override;
  std::unique_ptr<HostWriteFile> CreateNew(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;

 private:
  class Writer;
  void Before(std::string_view op, const std::string& path) {
    if (BeforeOp) BeforeOp(op, path);
  }
  std::shared_ptr<HostFs> Base_;
};

}  // namespace px
