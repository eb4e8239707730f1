// The DOS services over the host file system. A drive is a host directory;
// a DOS path is resolved one name at a time through the 8.3 names of each
// host directory, so it can never reach outside its drive: ".." stops at the
// root, and links that lead outside the drive are not listed at all.
#include "platform/dos.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "platform/dos_names.h"
#include "platform/host_fs.h"

namespace px {

namespace {

// One directory level of a resolved path.
struct Component {
  std::string Host;
  std::string DosName;
};

// One host entry under its DOS name.
struct Listed {
  std::string Host;
  std::string DosName;
  bool IsDir = false;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string_view> SplitDosPath(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || IsSeparator(s[i])) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool IsWithin(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

uint32_t PackDosTime(int64_t mtime) {
  std::time_t t = static_cast<std::time_t>(mtime);
  std::tm tm {};
  if (!localtime_r(&t, &tm)) return (0u << 9 | 1u << 5 | 1u) << 16;
  int year = tm.tm_year + 1900;
  if (year < 1980) return (0u << 9 | 1u << 5 | 1u) << 16;  // 1-1-1980 0:00, the earliest DOS date
  if (year > 2107) return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
  uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | time;
}

// A directory text such as C:\PICS must leave room for the closing "\"
// that callers append, within the 255 characters of a text.
constexpr std::size_t MaxDirText = MaxTextLength - 1;

}  // namespace

struct DosSearch::State {
  std::string HostDir;
  std::vector<Listed> Items;  // the matches, in listing order
  std::size_t Next = 0;
};

struct Dos::Impl {
  std::shared_ptr<HostFs> Fs;
  std::string Root[3];  // canonical host directory; empty when not mapped
  std::vector<Component> Cur[3];
  uint8_t Drive = 3;

  std::string HostDirOf(uint8_t drive, const std::vector<Component>& comps) const {
    std::string dir = Root[drive - 1];
    for (const Component& c : comps) dir = JoinHost(dir, c.Host);
    return dir;
  }

  static Text DosText(uint8_t drive, const std::vector<Component>& comps) {
    std::string s(1, static_cast<char>('A' + drive - 1));
    s += ":\\";
    for (std::size_t i = 0; i < comps.size(); ++i) {
      if (i) s += '\\';
      s += comps[i].DosName;
    }
    return s;
  }

  // The entries of a host directory under their DOS names: files and
  // directories, and links to them that stay within the drive. Other kinds
  // (FIFOs, sockets, devices) and dangling links are left out.
  bool ListDos(uint8_t drive, const std::string& hostDir, std::vector<Listed>& out) {
    out.clear();
    const std::string& root = Root[drive - 1];
    bool ok = Fs->ListDir(hostDir, [&](const HostDirEntry& e) {
      HostKind kind = e.Kind;
      if (kind == HostKind::Symlink) {
        std::string full = JoinHost(hostDir, e.Name);
        kind = Fs->Stat(full, true).Kind;
        if ((kind == HostKind::File || kind == HostKind::Directory) && !IsWithin(root, Fs->RealPath(full)))
          kind = HostKind::Other;
      }
      if (kind != HostKind::File && kind != HostKind::Directory) return;
      out.push_back(Listed{e.Name, {}, kind == HostKind::Directory});
    });
    if (!ok) return false;
    std::vector<std::string> names;
    names.reserve(out.size());
    for (const Listed& l : out) names.push_back(l.Host);
    std::vector<std::string> dos = AssignShortNames(names);
    for (std::size_t i = 0; i < out.size(); ++i) out[i].DosName = std::move(dos[i]);
    return true;
  }

  // A DOS path resolved to its drive and the levels below the root. With
  // allowNew, a last name that matches no entry stands for itself, as a file
  // about to be created (NewName is then set).
  struct Where {
    uint8_t Drive = 0;
    std::vector<Component> Comps;
    bool LastIsDir = true;  // the root, or a directory
    bool IsNew = false;
  };

  // The host directories below C:'s root that it starts in.
  std::vector<std::string> StartLevels;

  // The directory reached through the host directories levels below a
  // drive's root, each under its DOS name as listed now; false when one is
  // missing or the path would be too long.
  bool FindLevels(uint8_t drive, const std::vector<std::string>& levels, std::vector<Component>& comps) {
    comps.clear();
    std::vector<Listed> listing;
    for (const std::string& host : levels) {
      if (!ListDos(drive, HostDirOf(drive, comps), listing)) return false;
      auto it = std::find_if(listing.begin(), listing.end(),
                             [&](const Listed& l) { return l.Host == host && l.IsDir; });
      if (it == listing.end()) return false;
      comps.push_back(Component{it->Host, it->DosName});
    }
    return DosText(drive, comps).size() <= MaxDirText;
  }

  // Creates the text file dir/name (a host directory of the drive); see
  // Dos::CreateHostText for what may be replaced.
  std::unique_ptr<DosTextWriter> CreateIn(const std::string& dir, const std::string& name,
                                          std::size_t bufferBytes, const std::string& source);

  bool Resolve(const Text& path, bool allowNew, Where& w) {
    if (path.find('\0') != Text::npos) return false;
    std::string_view rest = path;
    uint8_t drive = Drive;
    if (rest.size() >= 2 && rest[1] == ':') {
      char letter = static_cast<char>(UpperAscii(rest.substr(0, 1))[0]);
      if (letter < 'A' || letter > 'C') return false;
      drive = static_cast<uint8_t>(letter - 'A' + 1);
      rest.remove_prefix(2);
    }
    if (Root[drive - 1].empty()) return false;
    w.Drive = drive;
    if (!rest.empty() && IsSeparator(rest[0])) {
      w.Comps.clear();
      rest.remove_prefix(1);
    } else {
      w.Comps = Cur[drive - 1];
    }
    w.LastIsDir = true;
    std::vector<std::string_view> parts = SplitDosPath(rest);
    std::vector<Listed> listing;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::string_view part = parts[i];
      bool last = i + 1 == parts.size();
      if (part.empty() || part == ".") continue;
      if (!w.LastIsDir) return false;  // a file in the middle of a path
      if (part == "..") {
        if (!w.Comps.empty()) w.Comps.pop_back();
        continue;
      }
      if (!ListDos(drive, HostDirOf(drive, w.Comps), listing)) return false;
      std::string wanted = UpperAscii(part);
      auto it = std::find_if(listing.begin(), listing.end(), [&](const Listed& l) { return l.DosName == wanted; });
      if (it != listing.end()) {
        w.Comps.push_back(Component{it->Host, it->DosName});
        w.LastIsDir = it->IsDir;
      } else if (last && allowNew) {
        w.Comps.push_back(Component{std::string(part), wanted});
        w.LastIsDir = false;
        w.IsNew = true;
      } else {
        return false;
      }
    }
    return true;
  }
};

DosConfig DosConfig::FromEnvironment() {
  DosConfig c;
  if (const char* a = std::getenv("PARALLAXOR_DRIVE_A")) c.DriveA = a;
  if (const char* b = std::getenv("PARALLAXOR_DRIVE_B")) c.DriveB = b;
  if (const char* d = std::getenv("PARALLAXOR_DRIVE_C"); d && *d) c.DriveC = d;
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd) {
    c.StartDir = cwd;
    std::free(cwd);
  }
  return c;
}

Dos::Dos(DosConfig config) : Dos(std::move(config), HostFs::Real()) {}

Dos::Dos(DosConfig config, std::shared_ptr<HostFs> fs) : I_(std::make_unique<Impl>()) {
  I_->Fs = std::move(fs);
  const std::string* roots[3] = {&config.DriveA, &config.DriveB, &config.DriveC};
  for (int d = 0; d < 3; ++d) {
    if (roots[d]->empty()) continue;
    std::string real = I_->Fs->RealPath(*roots[d]);
    if (!real.empty() && I_->Fs->Stat(real, true).Kind == HostKind::Directory) I_->Root[d] = real;
  }
  // C: starts in the working directory when that lies on the drive; each
  // level is found under its DOS name. Anything that does not work out
  // leaves C: at its root.
  if (I_->Root[2].empty() || config.StartDir.empty()) return;
  std::string start = I_->Fs->RealPath(config.StartDir);
  const std::string& root = I_->Root[2];
  if (start.empty() || !IsWithin(root, start) || start == root) return;
  std::string below = start.substr(root == "/" ? 1 : root.size() + 1);
  std::vector<std::string> levels;
  for (std::size_t pos = 0;;) {
    std::size_t slash = below.find('/', pos);
    levels.push_back(below.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos));
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  std::vector<Component> comps;
  if (!I_->FindLevels(3, levels, comps)) return;
  I_->StartLevels = std::move(levels);
  I_->Cur[2] = std::move(comps);
}

Dos::~Dos() = default;

uint8_t Dos::CurrentDrive() const { return I_->Drive; }

Text Dos::StartDir(uint8_t drive) {
  if (drive < 1 || drive > 3) drive = I_->Drive;
  std::vector<Component> comps;
  if (drive == 3 && !I_->StartLevels.empty() && I_->FindLevels(3, I_->StartLevels, comps) &&
      I_->Fs->CanEnter(I_->HostDirOf(3, comps)))
    return Impl::DosText(3, comps);
  return Impl::DosText(drive, {});
}

Text Dos::CurrentDir(uint8_t drive) {
  if (drive < 1 || drive > 3) drive = I_->Drive;
  return Impl::DosText(drive, I_->Cur[drive - 1]);
}

std::string Dos::HostPath(const Text& path) {
  Impl::Where w;
  if (!I_->Resolve(path, true, w)) return {};
  return I_->HostDirOf(w.Drive, w.Comps);
}

std::string Dos::HostName(const Text& path) {
  Impl::Where w;
  if (!I_->Resolve(path, false, w) || w.Comps.empty()) return {};
  return w.Comps.back().Host;
}

int Dos::ChangeDir(const Text& path) {
  Impl::Where w;
  if (!I_->Resolve(path, false, w) || !w.LastIsDir) return DosPathNotFound;
  if (Impl::DosText(w.Drive, w.Comps).size() > MaxDirText) return DosPathNotFound;
  if (!I_->Fs->CanEnter(I_->HostDirOf(w.Drive, w.Comps))) return DosPathNotFound;
  I_->Cur[w.Drive - 1] = std::move(w.Comps);
  I_->Drive = w.Drive;
  return DosOk;
}

int Dos::FindFirst(const Text& pattern, uint8_t attr, DosSearch& search) {
  search.Private.reset();
  search.Name.clear();
  std::size_t cut = pattern.find_last_of("\\/");
  std::string mask = cut == Text::npos ? pattern : pattern.substr(cut + 1);
  Text dirPart = cut == Text::npos ? Text{} : pattern.substr(0, cut + 1);
  if (cut == Text::npos && pattern.size() >= 2 && pattern[1] == ':') {
    dirPart = pattern.substr(0, 2);
    mask = pattern.substr(2);
  }
  if (mask.empty()) return DosNoMoreFiles;
  Impl::Where w;
  if (!I_->Resolve(dirPart.empty() ? Text(".") : dirPart, false, w) || !w.LastIsDir) return DosPathNotFound;
  auto state = std::make_shared<DosSearch::State>();
  state->HostDir = I_->HostDirOf(w.Drive, w.Comps);
  std::vector<Listed> all;
  if (!I_->ListDos(w.Drive, state->HostDir, all)) return DosPathNotFound;

  // Only the matches are kept, and only their names, so that the order can
  // be given; sizes and dates are read when an entry is handed out.
  auto wanted = [&](const Listed& l) {
    uint8_t bits = l.IsDir ? AttrDirectory : 0;
    if (!l.Host.empty() && l.Host[0] == '.' && l.Host != "." && l.Host != "..") bits |= AttrHidden;
    if ((bits & ~attr & (AttrHidden | AttrSystem | AttrDirectory)) != 0) return false;
    return MatchesMask(mask, l.DosName);
  };
  if (!w.Comps.empty())
    for (const char* dot : {".", ".."}) {
      Listed l{dot, dot, true};
      if (wanted(l)) state->Items.push_back(l);
    }
  std::size_t dots = state->Items.size();
  for (Listed& l : all)
    if (wanted(l)) state->Items.push_back(std::move(l));
  std::vector<Listed>().swap(all);
  std::sort(state->Items.begin() + static_cast<std::ptrdiff_t>(dots), state->Items.end(),
            [](const Listed& a, const Listed& b) { return a.DosName < b.DosName; });
  state->Items.shrink_to_fit();
  search.Private = std::move(state);
  return FindNext(search);
}

int Dos::FindNext(DosSearch& search) {
  DosSearch::State* s = search.Private.get();
  if (!s) return DosNoMoreFiles;
  while (s->Next < s->Items.size()) {
    const Listed& l = s->Items[s->Next++];
    std::string host = l.Host == "." ? s->HostDir : l.Host == ".." ? s->HostDir + "/.." : JoinHost(s->HostDir, l.Host);
    HostStat st = I_->Fs->Stat(host, true);
    // An entry that went away (or changed its kind) since the listing is
    // passed over.
    if (st.Kind != (l.IsDir ? HostKind::Directory : HostKind::File)) continue;
    search.Name = l.DosName;
    search.Attr = l.IsDir ? AttrDirectory : AttrArchive;
    if (l.Host[0] == '.' && l.Host != "." && l.Host != "..") search.Attr |= AttrHidden;
    if (!st.Writable) search.Attr |= AttrReadOnly;
    search.Size = l.IsDir ? 0 : static_cast<int32_t>(std::min<uint64_t>(st.Size, INT32_MAX));
    search.Time = PackDosTime(st.MTime);
    return DosOk;
  }
  search.Private.reset();
  return DosNoMoreFiles;
}

int64_t Dos::DiskFree(uint8_t drive) {
  if (drive < 1 || drive > 3) drive = I_->Drive;
  if (I_->Root[drive - 1].empty()) return -1;
  int64_t free = I_->Fs->FreeBytes(I_->HostDirOf(drive, I_->Cur[drive - 1]));
  if (free < 0) free = I_->Fs->FreeBytes(I_->Root[drive - 1]);
  if (free < 0) return -1;
  return std::min<int64_t>(free, INT32_MAX);
}

namespace {

class HostReader : public DosFileReader {
 public:
  explicit HostReader(std::unique_ptr<HostReadFile> f) : F_(std::move(f)) {}
  bool ReadByte(uint8_t& b) override {
    if (!Fill()) return false;
    b = Buf_[Pos_++];
    return true;
  }
  bool AtEnd() override { return !Fill(); }
  bool Failed() const override { return Failed_; }

 private:
  bool Fill() {
    if (Pos_ < Len_) return true;
    if (Ended_) return false;
    long got = F_->Read(Buf_, sizeof Buf_);
    if (got <= 0) {
      Ended_ = true;
      Failed_ = got < 0;
      return false;
    }
    Pos_ = 0;
    Len_ = static_cast<std::size_t>(got);
    return true;
  }
  std::unique_ptr<HostReadFile> F_;
  uint8_t Buf_[4096];
  std::size_t Pos_ = 0, Len_ = 0;
  bool Ended_ = false, Failed_ = false;
};

class HostWriter : public DosTextWriter {
 public:
  HostWriter(HostFs& fs, std::unique_ptr<HostWriteFile> f, std::string temp, std::string target, std::size_t buffer)
      : Fs_(fs), F_(std::move(f)), Temp_(std::move(temp)), Target_(std::move(target)), Capacity_(buffer) {
    Buffer_.reserve(buffer);
  }
  ~HostWriter() override { Abandon(); }
  void Write(std::string_view s) override {
    // Whole pieces at a time; the buffer is flushed each time it is full,
    // exactly where writing character by character would flush it.
    while (!s.empty() && !Failed_ && F_) {
      std::size_t room = Capacity_ - Buffer_.size();
      std::size_t n = std::min(room, s.size());
      Buffer_.append(s.data(), n);
      s.remove_prefix(n);
      if (Buffer_.size() >= Capacity_) Flush();
    }
  }
  void WriteChar(char c) override {
    if (Failed_ || !F_) return;
    Buffer_.push_back(c);
    if (Buffer_.size() >= Capacity_) Flush();
  }
  void EndLine() override {
    WriteChar('\r');
    WriteChar('\n');
  }
  bool Failed() const override { return Failed_; }
  bool Commit() override {
    if (!F_) return false;
    Flush();
    bool ok = !Failed_;
    ok = F_->Close() && ok;
    F_.reset();
    if (ok) ok = Fs_.Rename(Temp_, Target_);
    if (!ok) {
      Failed_ = true;
      Fs_.Remove(Temp_);
    }
    return ok;
  }
  void Abandon() override {
    if (!F_) return;
    F_->Close();
    F_.reset();
    Fs_.Remove(Temp_);
  }

 private:
  void Flush() {
    if (!Buffer_.empty() && !Failed_ && !F_->Write(Buffer_.data(), Buffer_.size())) Failed_ = true;
    Buffer_.clear();
  }
  HostFs& Fs_;
  std::unique_ptr<HostWriteFile> F_;
  std::string Temp_, Target_;
  std::string Buffer_;
  std::size_t Capacity_;
  bool Failed_ = false;
};

}  // namespace

std::unique_ptr<DosFileReader> Dos::OpenRead(const Text& path) {
  Impl::Where w;
  if (!I_->Resolve(path, false, w) || w.LastIsDir) return nullptr;
  auto f = I_->Fs->OpenRead(I_->HostDirOf(w.Drive, w.Comps));
  if (!f) return nullptr;
  return std::make_unique<HostReader>(std::move(f));
}

std::unique_ptr<DosTextWriter> Dos::CreateText(const Text& path, std::size_t bufferBytes) {
  Impl::Where w;
  if (!I_->Resolve(path, true, w) || w.Comps.empty() || w.LastIsDir) return nullptr;
  const std::string name = w.Comps.back().Host;
  w.Comps.pop_back();
  return I_->CreateIn(I_->HostDirOf(w.Drive, w.Comps), name, bufferBytes, {});
}

std::unique_ptr<DosTextWriter> Dos::CreateHostText(const Text& dir, const std::string& hostName,
                                                   std::size_t bufferBytes, const Text& source) {
  Impl::Where w;
  if (!I_->Resolve(dir, false, w) || !w.LastIsDir) return nullptr;
  std::string sourceHost;
  if (!source.empty()) {
    Impl::Where s;
    if (!I_->Resolve(source, false, s) || s.LastIsDir) return nullptr;
    sourceHost = I_->HostDirOf(s.Drive, s.Comps);
  }
  return I_->CreateIn(I_->HostDirOf(w.Drive, w.Comps), hostName, bufferBytes, sourceHost);
}

std::unique_ptr<DosTextWriter> Dos::Impl::CreateIn(const std::string& dir, const std::string& name,
                                                   std::size_t bufferBytes, const std::string& source) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return nullptr;
  const std::string target = JoinHost(dir, name);
  const HostStat entry = Fs->Stat(target, false);
  switch (entry.Kind) {
    case HostKind::Missing:
      break;
    case HostKind::File:
      if (!Fs->Stat(target, true).Writable) return nullptr;  // read-only
      break;
    case HostKind::Symlink:
      // The name is replaced, never what it leads to: a link planted under
      // the page's name cannot send the page over another file.
      break;
    default:
      // A directory, or a device, FIFO or socket: replacing one with a
      // file would destroy it, and writing into one is not making a file.
      return nullptr;
  }
  if (!source.empty()) {
    // The picture itself under this name (a hard link, or a link to it) is
    // never replaced by its own page.
    const HostStat from = Fs->Stat(source, true);
    for (bool follow : {false, true}) {
      const HostStat to = Fs->Stat(target, follow);
      if (to.Kind != HostKind::Missing && to.Device == from.Device && to.Inode == from.Inode) return nullptr;
    }
  }
  // The text goes into a hidden file beside the target, which takes the
  // target's place only when it is complete. Its name is short, so that a
  // target name of any legal length still leaves room for it.
  for (int n = 0; n < 100; ++n) {
    std::string temp = JoinHost(dir, ".px" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");
    if (auto f = Fs->CreateNew(temp)) {
      if (entry.Kind == HostKind::File) f->TakeOwnerAndMode(entry);
      return std::make_unique<HostWriter>(*Fs, std::move(f), temp, target, bufferBytes == 0 ? 1 : bufferBytes);
    }
    if (Fs->Stat(temp, false).Kind == HostKind::Missing) break;  // not a name clash: the directory refuses
  }
  return nullptr;
}

}  // namespace px
