// First cut of the DOS services: direct mapping of DOS paths onto host
// paths (no 8.3 aliases yet), enough to read and write files.
#include "platform/dos.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace px {
namespace fs = std::filesystem;

struct Dos::Impl {
  DosConfig Config;
  std::string Root[3];
  std::string Cur[3];  // DOS path below the root, without leading backslash
  uint8_t Drive = 3;
};

DosConfig DosConfig::FromEnvironment() {
  DosConfig c;
  if (const char* a = std::getenv("PARALLAXOR_DRIVE_A")) c.DriveA = a;
  if (const char* b = std::getenv("PARALLAXOR_DRIVE_B")) c.DriveB = b;
  if (const char* d = std::getenv("PARALLAXOR_DRIVE_C")) c.DriveC = d;
  std::error_code ec;
  c.StartDir = fs::current_path(ec).string();
  return c;
}

Dos::Dos(DosConfig config) : I_(std::make_unique<Impl>()) {
  I_->Config = config;
  I_->Root[0] = config.DriveA;
  I_->Root[1] = config.DriveB;
  I_->Root[2] = config.DriveC;
  fs::path root = fs::path(config.DriveC).lexically_normal();
  fs::path start = fs::path(config.StartDir).lexically_normal();
  fs::path rel = start.lexically_relative(root);
  if (!rel.empty() && *rel.begin() != "..") {
    std::string s = rel.string();
    if (s == ".") s.clear();
    for (char& ch : s)
      if (ch == '/') ch = '\\';
    I_->Cur[2] = s;
  }
}

Dos::~Dos() = default;

uint8_t Dos::CurrentDrive() const { return I_->Drive; }

Text Dos::CurrentDir(uint8_t drive) {
  if (drive == 0) drive = I_->Drive;
  if (drive < 1 || drive > 3) drive = I_->Drive;
  return CutText(std::string(1, static_cast<char>('A' + drive - 1)) + ":\\" + I_->Cur[drive - 1]);
}

std::string Dos::HostPath(const Text& path) {
  uint8_t drive = I_->Drive;
  std::string p = path;
  if (p.size() >= 2 && p[1] == ':') {
    drive = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(p[0])) - 'A' + 1);
    p = p.substr(2);
  }
  if (drive < 1 || drive > 3 || I_->Root[drive - 1].empty()) return {};
  std::string rel = (!p.empty() && p[0] == '\\') ? p.substr(1) : (I_->Cur[drive - 1].empty() ? p : I_->Cur[drive - 1] + "\\" + p);
  for (char& ch : rel)
    if (ch == '\\') ch = '/';
  fs::path full = (fs::path(I_->Root[drive - 1]) / rel).lexically_normal();
  return full.string();
}

int Dos::ChangeDir(const Text& path) {
  std::string host = HostPath(path);
  std::error_code ec;
  if (host.empty() || !fs::is_directory(host, ec)) return DosPathNotFound;
  uint8_t drive = I_->Drive;
  if (path.size() >= 2 && path[1] == ':')
    drive = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1);
  fs::path rel = fs::path(host).lexically_relative(fs::path(I_->Root[drive - 1]).lexically_normal());
  std::string s = rel.string();
  if (s == ".") s.clear();
  for (char& ch : s)
    if (ch == '/') ch = '\\';
  I_->Cur[drive - 1] = s;
  I_->Drive = drive;
  return DosOk;
}

int Dos::FindFirst(const Text&, uint8_t, DosSearch&) { return DosNoMoreFiles; }
int Dos::FindNext(DosSearch&) { return DosNoMoreFiles; }

int64_t Dos::DiskFree(uint8_t drive) {
  if (drive == 0) drive = I_->Drive;
  if (drive < 1 || drive > 3 || I_->Root[drive - 1].empty()) return -1;
  struct statvfs st {};
  if (statvfs(I_->Root[drive - 1].c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

namespace {

class HostReader : public DosFileReader {
 public:
  explicit HostReader(std::FILE* f) : F_(f) {}
  ~HostReader() override { std::fclose(F_); }
  bool ReadByte(uint8_t& b) override {
    int c = std::fgetc(F_);
    if (c == EOF) {
      if (std::ferror(F_)) Failed_ = true;
      return false;
    }
    b = static_cast<uint8_t>(c);
    return true;
  }
  bool AtEnd() override {
    int c = std::fgetc(F_);
    if (c == EOF) return true;
    std::ungetc(c, F_);
    return false;
  }
  bool Failed() const override { return Failed_; }

 private:
  std::FILE* F_;
  bool Failed_ = false;
};

class HostWriter : public DosTextWriter {
 public:
  HostWriter(std::string target, std::size_t buffer) : Target_(std::move(target)), Temp_(Target_ + ".partial") {
    Buffer_.reserve(buffer);
    Capacity_ = buffer;
    F_ = std::fopen(Temp_.c_str(), "wb");
  }
  ~HostWriter() override { Abandon(); }
  bool Open() const { return F_ != nullptr; }
  void Write(std::string_view s) override {
    for (char c : s) WriteChar(c);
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
    bool ok = !Failed_ && std::fclose(F_) == 0;
    F_ = nullptr;
    if (ok) ok = std::rename(Temp_.c_str(), Target_.c_str()) == 0;
    if (!ok) std::remove(Temp_.c_str());
    return ok;
  }
  void Abandon() override {
    if (!F_) return;
    std::fclose(F_);
    F_ = nullptr;
    std::remove(Temp_.c_str());
  }

 private:
  void Flush() {
    if (!Buffer_.empty() && std::fwrite(Buffer_.data(), 1, Buffer_.size(), F_) != Buffer_.size()) Failed_ = true;
    Buffer_.clear();
  }
  std::string Target_, Temp_;
  std::string Buffer_;
  std::size_t Capacity_ = 1;
  std::FILE* F_ = nullptr;
  bool Failed_ = false;
};

}  // namespace

std::unique_ptr<DosFileReader> Dos::OpenRead(const Text& path) {
  std::string host = HostPath(path);
  if (host.empty()) return nullptr;
  std::FILE* f = std::fopen(host.c_str(), "rb");
  if (!f) return nullptr;
  return std::make_unique<HostReader>(f);
}

std::unique_ptr<DosTextWriter> Dos::CreateText(const Text& path, std::size_t bufferBytes) {
  std::string host = HostPath(path);
  if (host.empty()) return nullptr;
  auto w = std::make_unique<HostWriter>(host, bufferBytes == 0 ? 1 : bufferBytes);
  if (!w->Open()) return nullptr;
  return w;
}

}  // namespace px
