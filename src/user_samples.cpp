#include "user_samples.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace px {
namespace {

namespace fs = std::filesystem;

std::string Reason(const std::string& what, const std::string& path, const std::error_code& ec) {
  return what + " '" + path + "': " + ec.message();
}

// Makes every missing folder on the way to path, each with mode 0700, as
// the base directory rules ask for the user's data folders.
bool MakeParents(const fs::path& path, std::string& error) {
  fs::path built;
  for (const fs::path& part : path) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error = "cannot make the folder '" + built.string() + "': " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "cannot make the folder '" + path.string() + "': it is not a folder";
    return false;
  }
  return true;
}

// The permissions a folder made by the user would have: 0777 less the umask.
fs::perms FolderPerms() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<fs::perms>(0777 & ~mask);
}

bool CopyFiles(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::directory_iterator it(from, ec);
  if (ec) {
    error = Reason("cannot read the sample pictures in", from.string(), ec);
    return false;
  }
  for (const fs::directory_entry& entry : it) {
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    fs::path target = to / entry.path().filename();
    if (!fs::copy_file(entry.path(), target, ec)) {
      error = Reason("cannot copy the sample picture to", target.string(), ec);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string UserSamplesFolder(const char* xdgDataHome, const char* home, std::string& error) {
  if (xdgDataHome && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "parallaxor" / "samples").string();
  std::string base = home && home[0] ? home : "";
  if (base.empty()) {
    const passwd* user = ::getpwuid(::getuid());
    if (user && user->pw_dir && user->pw_dir[0]) base = user->pw_dir;
  }
  if (base.empty()) {
    error = "cannot find your home folder for the sample pictures (HOME is not set)";
    return {};
  }
  return (fs::path(base) / ".local" / "share" / "parallaxor" / "samples").string();
}

bool CopySamplesOnce(const std::string& installed, const std::string& folder, std::string& error) {
  const fs::path target(folder);
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    // There already (a link to a folder of the user's counts as well).
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    error = "cannot use '" + folder + "' for the sample pictures: it is not a folder";
    return false;
  }
  if (errno != ENOENT) {
    error = "cannot use '" + folder + "' for the sample pictures: " + std::strerror(errno);
    return false;
  }
  if (!MakeParents(target.parent_path(), error)) return false;

  std::string temporary = (target.parent_path() / ".samples-XXXXXX").string();
  if (!::mkdtemp(temporary.data())) {
    error = "cannot make a folder beside '" + folder + "': " + std::strerror(errno);
    return false;
  }
  std::error_code ec;
  bool ok = CopyFiles(installed, temporary, error);
  if (ok) fs::permissions(temporary, FolderPerms(), ec);
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    int why = errno;
    // Another start made the copy meanwhile: that one is as good.
    ok = (why == EEXIST || why == ENOTEMPTY) && ::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!ok) error = "cannot put the sample pictures in '" + folder + "': " + std::strerror(why);
  }
  fs::remove_all(temporary, ec);  // nothing is left when the rename moved it
  return ok;
}

}  // namespace px
