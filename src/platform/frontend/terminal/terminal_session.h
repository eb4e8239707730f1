// The controlling terminal while the program owns it: raw mode, the
// alternate screen, a hidden cursor and mouse reporting, and the way back to
// the state it was in, on every way out (normal end, Ctrl+C, a stop with
// SIGTSTP, and every signal that ends the process: SIGTERM, SIGHUP, a crash
// signal, SIGPIPE, SIGUSR1, the real-time signals, ...). Signals reach the front-end through a
// self-pipe, so that it can sleep in poll() on the terminal and the pipe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace px {

struct TerminalSize {
  int Cols = 0;
  int Rows = 0;
  int PixelWidth = 0;  // 0 when the terminal does not say
  int PixelHeight = 0;
};

class TerminalSession {
 public:
  // Takes over standard input and output, which must be a terminal. Only one
  // session can be open at a time. nullptr, with a reason, on failure.
  static std::unique_ptr<TerminalSession> Open(std::string& error);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  int InputFd() const;
  int SignalFd() const;  // readable when a signal was noted

  // Writes all of bytes to the terminal; false when the terminal is gone.
  bool Write(std::string_view bytes);
  // Reads what is waiting, without blocking; false when the terminal is gone.
  bool ReadAvailable(std::string& into);

  TerminalSize Size() const;

  // Bytes written before the terminal is given back, also from a signal
  // handler (for instance the removal of a picture). At most 256 bytes.
  void SetExtraRestore(std::string_view bytes);

  // Signals noted since the last call, and the pipe drained.
  struct Signals {
    bool Interrupt = false;  // SIGINT
    bool Resized = false;    // SIGWINCH
    bool Continued = false;  // SIGCONT: the terminal was taken back, redraw it all
  };
  Signals TakeSignals();

 private:
  TerminalSession() = default;
};

}  // namespace px
