// The host file system under the DOS services, behind a small interface, so
// that tests can fail a write, fill the disk or remove a file at the moment
// they choose. Paths here are host paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace px {

enum class HostKind { Missing, File, Directory, Symlink, Other };

struct HostStat {
  HostKind Kind = HostKind::Missing;
  uint64_t Size = 0;
  int64_t MTime = 0;  // seconds since the epoch
  bool Writable = false;  // the user may write it
};

struct HostDirEntry {
  std::string Name;
  HostKind Kind = HostKind::Other;  // as the entry itself is: a link is Symlink
};

class HostReadFile {
 public:
  virtual ~HostReadFile() = default;
  // Up to n bytes; 0 at the end, -1 on an error.
  virtual long Read(void* buf, std::size_t n) = 0;
};

class HostWriteFile {
 public:
  virtual ~HostWriteFile() = default;
  // All n bytes or false.
  virtual bool Write(const char* data, std::size_t n) = 0;
  // Flushes to the disk and closes; false when that failed.
  virtual bool Close() = 0;
};

class HostFs {
 public:
  virtual ~HostFs() = default;

  // Calls each for every entry of a directory except "." and "..", in the
  // order the host gives them; false when the directory cannot be read.
  virtual bool ListDir(const std::string& dir, const std::function<void(const HostDirEntry&)>& each) = 0;
  virtual HostStat Stat(const std::string& path, bool followLinks) = 0;
  // The canonical path with every link resolved; empty when it fails.
  virtual std::string RealPath(const std::string& path) = 0;
  // Whether a directory can be listed and entered.
  virtual bool CanEnter(const std::string& dir) = 0;
  // Bytes free to the user on the file system of path; -1 when unknown.
  virtual int64_t FreeBytes(const std::string& path) = 0;
  // Opens a regular file for reading; nullptr otherwise (also for FIFOs and
  // devices, which could block or never end).
  virtual std::unique_ptr<HostReadFile> OpenRead(const std::string& path) = 0;
  // Creates a new file, failing when the name exists.
  virtual std::unique_ptr<HostWriteFile> CreateNew(const std::string& path) = 0;
  // Moves a file over another one, atomically.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;

  // The real file system of this machine.
  static std::shared_ptr<HostFs> Real();
};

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
