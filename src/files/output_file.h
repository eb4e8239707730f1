// Where every command writes its output.
//
// OutputFile takes the output name as it stands when it is opened:
//   - a regular file, or a name that does not exist yet: the bytes go to an
//     unnamed temporary file in the same folder (or, where the file system
//     has none, a hidden one with a short name), which Commit flushes to the
//     disk and renames into place, so the file appears complete or not at
//     all and the old one stays until then. A replaced file keeps its
//     permissions, and its owner and group where the user may give them
//     (root). Other names of a hard-linked file keep the old content: the
//     name is given a new file, the old one is not written over;
//   - a symbolic link: a name the user gave (-o) is followed to its final
//     target, which is replaced as above, the link kept, as a shell's
//     redirection would; but a link in a sticky world-writable folder (such
//     as /tmp) that belongs to neither the user nor the folder's owner is
//     refused, as the kernel's protected-symlinks rule would refuse it. A
//     name the tool made up (OutputName::MadeUp: the page beside a picture)
//     is never followed: the link itself is replaced by the file;
//   - a character device or a FIFO (/dev/null, a terminal, a pipe): written
//     directly; Commit only closes it; /dev/stdout, /dev/stderr and
//     /dev/fd/N are written through the process's own descriptor;
//   - a directory, a socket or a block device: refused by Open with a
//     message that names the file.
// Until Commit succeeds a named temporary file is removed when the object
// goes, and also when the process is ended by any signal whose default is to
// end it (the signal then ends the process as it would have); an unnamed one
// leaves nothing in any case. Error messages name the file and the reason:
// "cannot write 'P.ps': No space left on device".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace px::files {

// Whether the output's name is one the user gave, or one the tool made up.
enum class OutputName { Given, MadeUp };

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  bool Open(const std::string& path, std::string& error, OutputName name = OutputName::Given);
  // False once a write has failed; Commit then reports why. A file that
  // Commit renames gathers small writes into large ones: the file system's
  // cost is mostly per call, and a 1 MB picture written a band at a time
  // took twice as long as the same in pieces of 128 KiB. What is gathered
  // is written by Commit (or dropped with the file); a direct output gets
  // each write as it comes.
  bool Write(const uint8_t* data, std::size_t size);
  bool Commit(std::string& error);
  // Drops what was written (a direct output keeps what it has received).
  void Discard();
  // After a failed Write: "cannot write 'P.ps': No space left on device".
  std::string WriteError() const;

 private:
  std::string Path_;    // the name as given, for messages
  std::string Target_;  // what Commit replaces: the link's final target
  std::string Dir_;     // the folder of Target_, where the temporary file lives
  std::string Temp_;    // the temporary file's name; empty while it has none
  int Fd_ = -1;
  int Errno_ = 0;  // of the first failed write
  bool Direct_ = false;
  uint64_t Written_ = 0;    // bytes written to the file so far
  uint64_t WriteBack_ = 0;  // bytes whose write to the disk has been started
  std::vector<uint8_t> Gathered_;  // written by the caller, not yet to the file
  bool WriteOut(const uint8_t* data, std::size_t size);
  bool Flush();
  void StartWriteBack();
};

// Whether an output name leads to this process's standard output (so the
// command prints no report there, which would end up inside the file).
bool IsStandardOutput(const std::string& path);

// Writes bytes to an output as above, in one piece.
bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                 OutputName name = OutputName::Given);

}  // namespace px::files
