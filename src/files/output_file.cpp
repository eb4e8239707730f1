#include "files/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <mutex>
#include <vector>

#include "files/file_kind.h"

namespace px::files {
namespace {

// --- temporary files removed on a signal ------------------------------------
// Fixed slots of plain characters, so the handler needs no allocation.

constexpr int Slots = 8;
char PendingTemp[Slots][PATH_MAX + 1];
volatile sig_atomic_t PendingUsed[Slots];
// Every signal whose default action ends the process, but for those of a
// fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP), after which
// nothing in the process is trusted. Only a named temporary file needs
// them: an unnamed one goes with the process.
constexpr int CleanupSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGPOLL, SIGPWR,  SIGSTKFLT};

extern "C" void RemovePendingAndDie(int sig) {
  for (int i = 0; i < Slots; ++i)
    if (PendingUsed[i]) ::unlink(PendingTemp[i]);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Outputs may be opened and committed on several threads at once (the
// numbered pictures of an animation): the slots change under one lock.
std::mutex SlotsLock;

void InstallCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : CleanupSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;  // ignored or taken
    struct sigaction sa {};
    sa.sa_handler = RemovePendingAndDie;
    sigemptyset(&sa.sa_mask);
    for (int other : CleanupSignals) sigaddset(&sa.sa_mask, other);
    ::sigaction(sig, &sa, nullptr);
  }
}

// The signals are held while a slot changes, so the handler never sees half
// a name.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : CleanupSignals) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

int Remember(const std::string& temp) {
  if (temp.size() > PATH_MAX) return -1;
  std::lock_guard lock(SlotsLock);
  InstallCleanup();
  SignalsHeld held;
  for (int i = 0; i < Slots; ++i) {
    if (PendingUsed[i]) continue;
    std::memcpy(PendingTemp[i], temp.c_str(), temp.size() + 1);
    PendingUsed[i] = 1;
    return i;
  }
  return -1;
}

void Forget(const std::string& temp) {
  std::lock_guard lock(SlotsLock);
  SignalsHeld held;
  for (int i = 0; i < Slots; ++i)
    if (PendingUsed[i] && temp == PendingTemp[i]) PendingUsed[i] = 0;
}

// --- where an output name leads ----------------------------------------------

// The descriptor of this process that a name stands for (/dev/stdout,
// /dev/fd/3, ...), or -1. Such an output is written through a copy of the
// descriptor, whatever it leads to: a terminal, a pipe, or a file the shell
// opened (at its offset, appending if it appends).
int DescriptorNamed(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::string p(prefix);
    if (path.size() <= p.size() || path.compare(0, p.size(), p) != 0) continue;
    const std::string digits = path.substr(p.size());
    if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
  }
  return -1;
}

// Whether following the link at path is what the kernel's protected-symlinks
// rule refuses: a link in a sticky world-writable folder, owned by neither
// the user nor the folder's owner, could have been planted there by anyone.
bool PlantedLink(const std::string& path, const struct stat& link) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat d {};
  if (::stat(dir.c_str(), &d) != 0) return true;
  const bool shared = (d.st_mode & S_ISVTX) && (d.st_mode & S_IWOTH);
  return shared && link.st_uid != ::geteuid() && link.st_uid != d.st_uid;
}

// The final target of a chain of symbolic links (which need not exist yet),
// or the name itself. False on a loop, a link that cannot be read, or one
// that PlantedLink refuses (err is then EACCES and planted is set).
bool FollowLinks(std::string path, std::string& target, int& err, bool& planted) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = path;
      return true;
    }
    if (PlantedLink(path, st)) {
      planted = true;
      err = EACCES;
      return false;
    }
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) {
      err = errno;
      return false;
    }
    std::string next(buf.data(), static_cast<std::size_t>(n));
    if (next.empty() || next[0] != '/') {
      const std::size_t slash = path.rfind('/');
      next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
    }
    path = next;
  }
  err = ELOOP;
  return false;
}

// Six characters for a temporary name, different each time.
std::string RandomSuffix() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint64_t bits = 0;
  if (::getentropy(&bits, sizeof bits) != 0) bits = static_cast<uint64_t>(::getpid()) * 2654435761u ^ ::time(nullptr);
  std::string s;
  for (int i = 0; i < 6; ++i, bits /= 62) s.push_back(letters[bits % 62]);
  return s;
}

// How much a file written in pieces gathers before its write to the disk is
// started: often enough that Commit's flush finds little left to wait for,
// seldom enough that the calls cost nothing to speak of.
constexpr uint64_t WriteBackStep = 512 * 1024;
// The size of the writes a renamed file's small pieces are gathered into.
constexpr std::size_t GatherBytes = 128 * 1024;

// Gives the unnamed file of fd the name path; false with errno set.
bool LinkUnnamed(int fd, const std::string& path) {
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  // Without the privilege AT_EMPTY_PATH needs, the descriptor's entry under
  // /proc gives the same link.
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  Gathered_.clear();
  if (Fd_ >= 0) ::close(Fd_);
  Fd_ = -1;
  if (!Temp_.empty()) {
    ::unlink(Temp_.c_str());
    Forget(Temp_);
  }
  Temp_.clear();
}

bool OutputFile::Open(const std::string& path, std::string& error, OutputName name) {
  Discard();
  Path_ = path;
  Errno_ = 0;
  Direct_ = false;
  Written_ = WriteBack_ = 0;
  const auto fail = [&](const std::string& why) {
    error = "cannot write '" + path + "': " + why;
    return false;
  };
  if (path.empty()) return fail("no file name");
  if (const int fd = DescriptorNamed(path); name == OutputName::Given && fd >= 0) {
    Fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (Fd_ < 0) return fail(Reason(errno));
    Direct_ = true;
    return true;
  }
  struct stat st {};
  bool exists = false;
  int statErr = 0;
  if (name == OutputName::MadeUp) {
    // The name itself, whatever it is: a link under it is replaced.
    Target_ = path;
    exists = ::lstat(path.c_str(), &st) == 0;
    statErr = exists ? 0 : errno;
    if (exists && S_ISLNK(st.st_mode)) exists = false;
  } else {
    int err = 0;
    bool planted = false;
    if (!FollowLinks(path, Target_, err, planted))
      return fail(planted ? "it is a link in a shared folder that belongs to someone else" : Reason(err));
    exists = ::stat(Target_.c_str(), &st) == 0;
    statErr = exists ? 0 : errno;
  }
  if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    // A FIFO's open waits for a reader, as any writer's does.
    Fd_ = ::open(Target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (Fd_ < 0) return fail(Reason(errno));
    Direct_ = true;
    return true;
  }
  if (exists && !S_ISREG(st.st_mode)) return fail(std::string("it is ") + KindName(st.st_mode));
  if (!exists && statErr != 0 && statErr != ENOENT) return fail(Reason(statErr));

  const std::size_t slash = Target_.rfind('/');
  Dir_ = slash == std::string::npos ? "." : slash == 0 ? "/" : Target_.substr(0, slash);
  // An unnamed file first: nothing of it is on the disk under any name
  // until Commit, whatever ends the process.
  Fd_ = ::open(Dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (Fd_ >= 0) return true;
  // File systems without unnamed files: a short hidden name, so that a
  // target name of any legal length leaves room for it.
  std::string temp = Dir_ + "/.px-XXXXXX";
  {
    // The name is taken for the signal handler before the file exists, so
    // no moment leaves an unnamed leftover.
    SignalsHeld held;
    Fd_ = ::mkstemp(temp.data());
    if (Fd_ < 0) return fail(Reason(errno));
    Temp_ = temp;
    Remember(Temp_);
  }
  return true;
}

bool OutputFile::Write(const uint8_t* data, std::size_t size) {
  if (Fd_ < 0 || Errno_ != 0) return false;
  if (Direct_) return WriteOut(data, size);
  if (Gathered_.empty() && size >= GatherBytes) return WriteOut(data, size);
  if (Gathered_.capacity() < GatherBytes) Gathered_.reserve(GatherBytes);
  while (size > 0) {
    const std::size_t n = std::min(size, GatherBytes - Gathered_.size());
    Gathered_.insert(Gathered_.end(), data, data + n);
    data += n;
    size -= n;
    if (Gathered_.size() == GatherBytes && !Flush()) return false;
  }
  return true;
}

bool OutputFile::Flush() {
  if (Gathered_.empty()) return Errno_ == 0;
  const bool ok = WriteOut(Gathered_.data(), Gathered_.size());
  Gathered_.clear();
  return ok;
}

bool OutputFile::WriteOut(const uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(Fd_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Errno_ = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  Written_ += size;
  if (!Direct_ && Written_ - WriteBack_ >= WriteBackStep) StartWriteBack();
  return true;
}

void OutputFile::StartWriteBack() {
  // Only starts the write of what is written so far and returns: Commit's
  // fsync is still what makes the file safe, but the disk has been busy
  // with it meanwhile. A file system that cannot do this loses nothing.
  (void)::sync_file_range(Fd_, static_cast<off_t>(WriteBack_), static_cast<off_t>(Written_ - WriteBack_),
                          SYNC_FILE_RANGE_WRITE);
  WriteBack_ = Written_;
}

std::string OutputFile::WriteError() const {
  return "cannot write '" + Path_ + "': " + Reason(Errno_ != 0 ? Errno_ : EIO);
}

bool OutputFile::Commit(std::string& error) {
  if (Fd_ < 0) {
    error = "cannot write '" + Path_ + "': not open";
    return false;
  }
  Flush();
  int saved = Errno_;
  if (saved == 0 && !Direct_) {
    // The permissions of the file replaced (and its owner and group where
    // the user may give them), else the usual ones for a new file.
    struct stat old {};
    if (::lstat(Target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      // The owner first: a change of owner clears the set-id bits.
      if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
        (void)!::fchown(Fd_, old.st_uid, old.st_gid);
      ::fchmod(Fd_, old.st_mode & 07777);
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(Fd_, 0666 & ~mask);
    }
    // On the disk before it takes the old file's place, so a crash leaves
    // the old file or the new one, never an empty one.
    if (::fsync(Fd_) != 0 && errno != EINVAL && errno != EROFS) saved = errno;
  }
  if (saved == 0 && !Direct_) {
    // Held signals: the moment the unnamed file has a name of its own is
    // over before any of them can end the process.
    SignalsHeld held;
    if (Temp_.empty()) {
      for (int tries = 0; tries < 100; ++tries) {
        const std::string temp = Dir_ + "/.px-" + RandomSuffix();
        if (LinkUnnamed(Fd_, temp)) {
          Temp_ = temp;
          Remember(Temp_);
          break;
        }
        if (errno != EEXIST) break;
      }
      if (Temp_.empty()) saved = errno != 0 ? errno : EEXIST;
    }
    if (saved == 0 && ::rename(Temp_.c_str(), Target_.c_str()) != 0) saved = errno;
    if (saved == 0) {
      Forget(Temp_);
      Temp_.clear();
    }
  }
  if (::close(Fd_) != 0 && saved == 0) saved = errno;
  Fd_ = -1;
  if (saved != 0) {
    Discard();
    error = "cannot write '" + Path_ + "': " + Reason(saved);
    return false;
  }
  return true;
}

bool IsStandardOutput(const std::string& path) {
  if (DescriptorNamed(path) == STDOUT_FILENO) return true;
  struct stat a {}, b {};
  return ::fstat(STDOUT_FILENO, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error, OutputName name) {
  OutputFile file;
  if (!file.Open(path, error, name)) return false;
  file.Write(bytes.data(), bytes.size());
  return file.Commit(error);
}

}  // namespace px::files
