#include "files/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace px::files {
namespace {

std::string Reason(int err) { return std::strerror(err); }

// What a file of this mode is, for messages.
const char* KindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  return "a special file";
}

// --- temporary files removed on a signal ------------------------------------
// Fixed slots of plain characters, so the handler needs no allocation.

constexpr int Slots = 8;
char PendingTemp[Slots][PATH_MAX + 1];
volatile sig_atomic_t PendingUsed[Slots];
constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void RemovePendingAndDie(int sig) {
  for (int i = 0; i < Slots; ++i)
    if (PendingUsed[i]) ::unlink(PendingTemp[i]);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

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

// The final target of a chain of symbolic links (which need not exist yet),
// or the name itself. False on a loop or a link that cannot be read.
bool FollowLinks(std::string path, std::string& target, int& err) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = path;
      return true;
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

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (Fd_ >= 0) ::close(Fd_);
  Fd_ = -1;
  if (!Temp_.empty()) {
    ::unlink(Temp_.c_str());
    Forget(Temp_);
  }
  Temp_.clear();
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  Discard();
  Path_ = path;
  Errno_ = 0;
  Direct_ = false;
  const auto fail = [&](const std::string& why) {
    error = "cannot write '" + path + "': " + why;
    return false;
  };
  if (path.empty()) return fail("no file name");
  if (const int fd = DescriptorNamed(path); fd >= 0) {
    Fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (Fd_ < 0) return fail(Reason(errno));
    Direct_ = true;
    return true;
  }
  int err = 0;
  if (!FollowLinks(path, Target_, err)) return fail(Reason(err));
  struct stat st {};
  const bool exists = ::stat(Target_.c_str(), &st) == 0;
  if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    // A FIFO's open waits for a reader, as any writer's does.
    Fd_ = ::open(Target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (Fd_ < 0) return fail(Reason(errno));
    Direct_ = true;
    return true;
  }
  if (exists && !S_ISREG(st.st_mode)) return fail(std::string("it is ") + KindName(st.st_mode));
  if (!exists && errno != ENOENT) return fail(Reason(errno));

  const std::size_t slash = Target_.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : Target_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? Target_ : Target_.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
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
  return true;
}

std::string OutputFile::WriteError() const {
  return "cannot write '" + Path_ + "': " + Reason(Errno_ != 0 ? Errno_ : EIO);
}

bool OutputFile::Commit(std::string& error) {
  if (Fd_ < 0) {
    error = "cannot write '" + Path_ + "': not open";
    return false;
  }
  int saved = Errno_;
  if (::close(Fd_) != 0 && saved == 0) saved = errno;
  Fd_ = -1;
  if (saved == 0 && !Direct_) {
    // mkstemp makes the file private; give it the usual permissions, or
    // those of the file it replaces.
    struct stat old {};
    mode_t mode = 0;
    if (::stat(Target_.c_str(), &old) == 0) {
      mode = old.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::chmod(Temp_.c_str(), mode);
    if (::rename(Temp_.c_str(), Target_.c_str()) != 0) saved = errno;
  }
  if (saved != 0) {
    Discard();
    error = "cannot write '" + Path_ + "': " + Reason(saved);
    return false;
  }
  if (!Temp_.empty()) Forget(Temp_);
  Temp_.clear();
  return true;
}

bool IsStandardOutput(const std::string& path) {
  if (DescriptorNamed(path) == STDOUT_FILENO) return true;
  struct stat a {}, b {};
  return ::fstat(STDOUT_FILENO, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  OutputFile file;
  if (!file.Open(path, error)) return false;
  file.Write(bytes.data(), bytes.size());
  return file.Commit(error);
}

}  // namespace px::files
