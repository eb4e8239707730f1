// DOS services on the host: drives A, B and C mapped onto host directories,
// current directories, directory search with 8.3 names, free space, byte-wise
// file reading and a buffered CR LF text file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace px {

class HostFs;

// Attribute bits of directory entries.
inline constexpr uint8_t AttrReadOnly = 0x01;
inline constexpr uint8_t AttrHidden = 0x02;
inline constexpr uint8_t AttrSystem = 0x04;
inline constexpr uint8_t AttrVolume = 0x08;
inline constexpr uint8_t AttrDirectory = 0x10;
inline constexpr uint8_t AttrArchive = 0x20;
inline constexpr uint8_t AttrAnyFile = 0x3F;

// DOS result codes used here.
inline constexpr int DosOk = 0;
inline constexpr int DosPathNotFound = 3;
inline constexpr int DosNoMoreFiles = 18;

// One running directory search, and the entry it found last.
struct DosSearch {
  Text Name;         // 8.3 name, no directory
  uint8_t Attr = 0;
  int32_t Size = 0;
  uint32_t Time = 0;  // packed DOS date (high word) and time (low word)

  // The search's own state.
  struct State;
  std::shared_ptr<State> Private;
};

// A file opened for reading, one byte at a time.
class DosFileReader {
 public:
  virtual ~DosFileReader() = default;
  // Reads the next byte; false at the end of the file or on a read error.
  virtual bool ReadByte(uint8_t& b) = 0;
  virtual bool AtEnd() = 0;
  // True once a read failed for a reason other than the end of the file.
  virtual bool Failed() const = 0;
};

// A text file written through a buffer. The target appears, complete, only
// when Commit succeeds; a writer dropped or abandoned before that leaves no
// partial file behind.
class DosTextWriter {
 public:
  virtual ~DosTextWriter() = default;
  virtual void Write(std::string_view s) = 0;
  virtual void WriteChar(char c) = 0;
  // Writes CR LF.
  virtual void EndLine() = 0;
  // True once a write failed; later writes are dropped.
  virtual bool Failed() const = 0;
  // Flushes and closes, and puts the file in place. False on failure, after
  // which nothing of the file is left.
  virtual bool Commit() = 0;
  // Closes and removes what was written.
  virtual void Abandon() = 0;
};

struct DosConfig {
  // Host directories behind the drives; an empty A or B does not respond.
  std::string DriveA;
  std::string DriveB;
  std::string DriveC = "/";
  // The host directory that C: starts in (the process's working directory).
  std::string StartDir;

  // From PARALLAXOR_DRIVE_A, _B, _C and the working directory.
  static DosConfig FromEnvironment();
};

class Dos {
 public:
  explicit Dos(DosConfig config);
  // Over another host file system, such as a fault-injecting one in tests.
  Dos(DosConfig config, std::shared_ptr<HostFs> fs);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // Current directory of a drive (0 current, 1 A, 2 B, 3 C) as "C:\PICS",
  // the root as "C:\". A drive without a known directory gives its root.
  Text CurrentDir(uint8_t drive);
  // The directory a drive starts in, in the same form: for C the folder
  // the program was started in, as long as it can still be entered, else
  // the root; for A and B the root.
  Text StartDir(uint8_t drive);
  // Changes directory; a drive letter in the path makes that drive current.
  // 0 on success. Fails for a missing or unreadable directory, and for one
  // whose text would be longer than 254 characters (so that it still fits a
  // text with its closing backslash).
  int ChangeDir(const Text& path);
  // The current drive, 1 A .. 3 C.
  uint8_t CurrentDrive() const;

  // Directory search of a pattern such as "C:\PICS\*.RLE": 0 when an entry
  // was found, DosNoMoreFiles when there is none (more), DosPathNotFound
  // when the directory cannot be found or read. Directories, hidden and
  // system entries come only when their bits are in attr; ordinary files
  // always. The order is ".", "..", then the DOS names in byte order.
  int FindFirst(const Text& pattern, uint8_t attr, DosSearch& search);
  int FindNext(DosSearch& search);

  // Free bytes on a drive (0 current), at most 2^31 - 1, or -1 when it cannot
  // be read.
  int64_t DiskFree(uint8_t drive);

  // Opens a file by its DOS path (absolute, or relative to the current
  // directory); nullptr when it cannot be opened.
  std::unique_ptr<DosFileReader> OpenRead(const Text& path);
  // Creates (or replaces) a text file with a write buffer of that size;
  // nullptr when it cannot be created. A name that stands for an existing
  // entry replaces that host file; any other is created on the host exactly
  // as written. What may be replaced is as for CreateHostText.
  std::unique_ptr<DosTextWriter> CreateText(const Text& path, std::size_t bufferBytes);
  // Creates (or replaces) a text file in a directory given by its DOS path,
  // under an exact host name, so that no alias can stand for another file.
  // An existing entry is replaced only when it has exactly that name and is
  // a writable file (which keeps its owner, group and permissions), or a
  // symbolic link: the link itself is replaced by the file, whatever it
  // leads to, so a link planted under the name never sends the text over
  // another file. Other names of a hard-linked file keep the old content.
  // A directory, device, FIFO, socket or read-only file is refused: nullptr.
  // With a source (the DOS path of the file the text is made from), a name
  // that is that file (a hard link of it, or a link to it) is refused too.
  std::unique_ptr<DosTextWriter> CreateHostText(const Text& dir, const std::string& hostName,
                                                std::size_t bufferBytes, const Text& source = {});

  // The host path a DOS path stands for, or empty when it leaves its drive.
  std::string HostPath(const Text& path);
  // The host name of the existing entry a DOS path names (LONGNA~1.RLE may
  // give "LongNameOne.rle"); empty when it names none, or a drive's root.
  std::string HostName(const Text& path);

  struct Impl;

 private:
  std::unique_ptr<Impl> I_;
};

}  // namespace px
