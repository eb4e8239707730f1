/*
 * Runs the test's hook before each operation, then either returns a switched-on fault or forwards
 * the call to the wrapped file system. Files made by CreateNew are wrapped in a Writer, which
 * updates the owner's WriteCalls and BytesWritten, so write numbers and disk space run over all
 * files together. FreeBytes works from the same byte count. A Writer keeps a plain reference to
 * its owner and must not outlive it.
 */
#include "support/faulty_host_fs.h"

namespace px {

class FaultyHostFs::Writer : public HostWriteFile {
 public:
  Writer(FaultyHostFs& owner, std::unique_ptr<HostWriteFile> base, std::string path)
      : Owner_(owner), Base_(std::move(base)), Path_(std::move(path)) {}
  bool Write(const char* data, std::size_t n) override {
    Owner_.Before("Write", Path_);
    // Counted before any fault is applied, so failed calls use up a number too. With
    // FailWriteNumber 2 the second call fails without writing a byte, and the third goes through
    // again.
    int number = ++Owner_.WriteCalls;
    if (Owner_.FailWriteNumber > 0 && number == Owner_.FailWriteNumber) return false;
    if (Owner_.DiskSpace >= 0) {
      // With DiskSpace 10 and 8 bytes written, room is 2: a write of 5 stores 2 bytes, raises
      // BytesWritten to 10 and returns false.
      int64_t room = Owner_.DiskSpace - Owner_.BytesWritten;
      if (static_cast<int64_t>(n) > room) {
        // A full disk takes what fits, then refuses the rest.
        if (room > 0) {
          Base_->Write(data, static_cast<std::size_t>(room));
          Owner_.BytesWritten += room;
        }
        return false;
      }
    }
    if (!Base_->Write(data, n)) return false;
    Owner_.BytesWritten += static_cast<int64_t>(n);
    return true;
  }
  bool Close() override {
    // The underlying file is closed even when a failure is to be reported, so no handle stays
    // open.
    bool ok = Base_->Close();
    return ok && !Owner_.FailClose;
  }
  void TakeOwnerAndMode(const HostStat& of) override { Base_->TakeOwnerAndMode(of); }

 private:
  FaultyHostFs& Owner_;
  std::unique_ptr<HostWriteFile> Base_;
  std::string Path_;
};

bool FaultyHostFs::ListDir(const std::string& dir, const std::function<void(const HostDirEntry&)>& each) {
  Before("ListDir", dir);
  if (Unreadable.count(dir)) return false;
  return Base_->ListDir(dir, each);
}
HostStat FaultyHostFs::Stat(const std::string& path, bool followLinks) {
  Before("Stat", path);
  HostStat st = Base_->Stat(path, followLinks);
  // Paths are compared as exact strings, so a test must list the same spelling that the program
  // passes.
  if (ReadOnly.count(path)) st.Writable = false;
  return st;
}
std::string FaultyHostFs::RealPath(const std::string& path) {
  Before("RealPath", path);
  return Base_->RealPath(path);
}
bool FaultyHostFs::CanEnter(const std::string& dir) {
  Before("CanEnter", dir);
  if (Unreadable.count(dir)) return false;
  return Base_->CanEnter(dir);
}
int64_t FaultyHostFs::FreeBytes(const std::string& path) {
  Before("FreeBytes", path);
  // The result stops at 0 if a test lowers DiskSpace below what has already been written.
  if (DiskSpace >= 0) return DiskSpace > BytesWritten ? DiskSpace - BytesWritten : 0;
  return Base_->FreeBytes(path);
}
std::unique_ptr<HostReadFile> FaultyHostFs::OpenRead(const std::string& path) {
  Before("OpenRead", path);
  return Base_->OpenRead(path);
}
std::unique_ptr<HostWriteFile> FaultyHostFs::CreateNew(const std::string& path) {
  Before("CreateNew", path);
  auto base = Base_->CreateNew(path);
  if (!base) return nullptr;
  return std::make_unique<Writer>(*this, std::move(base), path);
}
bool FaultyHostFs::Rename(const std::string& from, const std::string& to) {
  Before("Rename", from);
  if (FailRename) return false;
  return Base_->Rename(from, to);
}
bool FaultyHostFs::Remove(const std::string& path) {
  // BytesWritten stays as it is, so removing a file frees no room on the simulated disk.
  Before("Remove", path);
  return Base_->Remove(path);
}

}  // namespace px
