// The host file system under the DOS services, behind a small interface, so
// that tests can fail a write, fill the disk or remove a file at the moment
// they choose. Paths here are host paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace px {

enum class HostKind { Missing, File, Directory, Symlink, Other };

struct HostStat {
  HostKind Kind = HostKind::Missing;
  uint64_t Size = 0;
  int64_t MTime = 0;  // seconds since the epoch
  bool Writable = false;  // the user may write it
  // Which file it is (two names of one file share both) and whose.
  uint64_t Device = 0;
  uint64_t Inode = 0;
  uint32_t Mode = 0;  // permission bits
  uint32_t Uid = 0;
  uint32_t Gid = 0;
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
  // Gives the file the permission bits, and where the user may (root), the
  // owner and group of the file it is about to replace, so a replaced file
  // stays its owner's.
  virtual void TakeOwnerAndMode(const HostStat& of) { (void)of; }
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
  // devices, which could block or never end). It is read up to the size it
  // has when it is opened and no further, so a file that claims no size
  // (under /proc) or grows while it is read still ends.
  virtual std::unique_ptr<HostReadFile> OpenRead(const std::string& path) = 0;
  // Creates a new file, failing when the name exists.
  virtual std::unique_ptr<HostWriteFile> CreateNew(const std::string& path) = 0;
  // Moves a file over another one, atomically.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;

  // The real file system of this machine.
  static std::shared_ptr<HostFs> Real();
};

}  // namespace px
