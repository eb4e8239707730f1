#include "platform/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <string>

namespace px {
namespace {

HostKind KindOfMode(mode_t m) {
  if (S_ISREG(m)) return HostKind::File;
  if (S_ISDIR(m)) return HostKind::Directory;
  if (S_ISLNK(m)) return HostKind::Symlink;
  return HostKind::Other;
}

class RealReadFile : public HostReadFile {
 public:
  RealReadFile(int fd, uint64_t size) : Fd_(fd), Left_(size) {}
  ~RealReadFile() override { ::close(Fd_); }
  long Read(void* buf, std::size_t n) override {
    n = static_cast<std::size_t>(std::min<uint64_t>(n, Left_));
    if (n == 0) return 0;
    for (;;) {
      ssize_t got = ::read(Fd_, buf, n);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) Left_ -= static_cast<uint64_t>(got);
      return static_cast<long>(got);
    }
  }

 private:
  int Fd_;
  uint64_t Left_;  // bytes of the size at open not read yet
};

// A file being written. When the file system allows it, the file has no name
// until Close: it is created unnamed in its directory (O_TMPFILE) and linked
// under its path only once it is complete, so a process killed halfway (a
// signal, a crash, a power cut) leaves nothing behind on the disk.
class RealWriteFile : public HostWriteFile {
 public:
  RealWriteFile(int fd, std::string linkAt) : Fd_(fd), LinkAt_(std::move(linkAt)) {}
  ~RealWriteFile() override {
    if (Fd_ >= 0) ::close(Fd_);
  }
  bool Write(const char* data, std::size_t n) override {
    while (n > 0) {
      ssize_t put = ::write(Fd_, data, n);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      data += put;
      n -= static_cast<std::size_t>(put);
    }
    return true;
  }
  bool Close() override {
    if (Fd_ < 0) return false;
    bool ok = ::fsync(Fd_) == 0 || errno == EINVAL || errno == EROFS;
    if (ok && !LinkAt_.empty()) ok = GiveName();
    ok = ::close(Fd_) == 0 && ok;
    Fd_ = -1;
    return ok;
  }
  void TakeOwnerAndMode(const HostStat& of) override {
    if (Fd_ < 0) return;
    // The owner first: a change of owner clears the set-id bits.
    if (of.Uid != ::geteuid() || of.Gid != ::getegid())
      (void)!::fchown(Fd_, static_cast<uid_t>(of.Uid), static_cast<gid_t>(of.Gid));
    ::fchmod(Fd_, static_cast<mode_t>(of.Mode & 07777));
  }

 private:
  // Links the unnamed file under its path; fails when the name exists.
  bool GiveName() {
    if (::linkat(Fd_, "", AT_FDCWD, LinkAt_.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
    // Without the privilege AT_EMPTY_PATH needs, the descriptor's entry
    // under /proc gives the same link.
    const std::string proc = "/proc/self/fd/" + std::to_string(Fd_);
    return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, LinkAt_.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }

  int Fd_;
  std::string LinkAt_;  // the path the file gets on Close; empty when it has it already
};

class RealHostFs : public HostFs {
 public:
  bool ListDir(const std::string& dir, const std::function<void(const HostDirEntry&)>& each) override {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    int dfd = ::dirfd(d);
    errno = 0;
    while (dirent* e = ::readdir(d)) {
      std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      HostDirEntry entry;
      entry.Name = std::string(name);
      switch (e->d_type) {
        case DT_REG: entry.Kind = HostKind::File; break;
        case DT_DIR: entry.Kind = HostKind::Directory; break;
        case DT_LNK: entry.Kind = HostKind::Symlink; break;
        case DT_UNKNOWN: {
          struct stat st {};
          entry.Kind = ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindOfMode(st.st_mode)
                                                                               : HostKind::Other;
          break;
        }
        default: entry.Kind = HostKind::Other; break;
      }
      each(entry);
    }
    ::closedir(d);
    return true;
  }

  HostStat Stat(const std::string& path, bool followLinks) override {
    struct stat st {};
    HostStat r;
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return r;
    r.Kind = KindOfMode(st.st_mode);
    r.Size = static_cast<uint64_t>(st.st_size);
    r.MTime = static_cast<int64_t>(st.st_mtime);
    r.Writable = ::access(path.c_str(), W_OK) == 0;
    r.Device = static_cast<uint64_t>(st.st_dev);
    r.Inode = static_cast<uint64_t>(st.st_ino);
    r.Mode = static_cast<uint32_t>(st.st_mode & 07777);
    r.Uid = static_cast<uint32_t>(st.st_uid);
    r.Gid = static_cast<uint32_t>(st.st_gid);
    return r;
  }

  std::string RealPath(const std::string& path) override {
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return {};
    std::string s = r;
    std::free(r);
    return s;
  }

  bool CanEnter(const std::string& dir) override {
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir.c_str(), R_OK | X_OK) == 0;
  }

  int64_t FreeBytes(const std::string& path) override {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
  }

  std::unique_ptr<HostReadFile> OpenRead(const std::string& path) override {
    // Non-blocking open, so that a FIFO cannot stall the program here; only
    // regular files are read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::make_unique<RealReadFile>(fd, static_cast<uint64_t>(st.st_size));
  }

  std::unique_ptr<HostWriteFile> CreateNew(const std::string& path) override {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return nullptr;  // the name exists
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<RealWriteFile>(fd, path);
    // File systems without unnamed files: an ordinary new file.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<RealWriteFile>(fd, std::string());
  }

  bool Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  bool Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }
};

}  // namespace

std::shared_ptr<HostFs> HostFs::Real() {
  // A write past the file-size limit (ulimit -f) must fail like a write to a
  // full disk, which the writer reports and cleans up after, instead of
  // ending the process with SIGXFSZ halfway through a file.
  static const bool sizeLimitIsAnError = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)sizeLimitIsAnError;
  return std::make_shared<RealHostFs>();
}

}  // namespace px
