#include "platform/frontend/terminal/terminal_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace px {
namespace {

// What the terminal gets on taking it over and on giving it back. Mouse
// reporting: button events (1000), all motion (1003), in SGR form (1006).
// Autowrap is off while the program owns the screen, so that writing the
// bottom-right cell never scrolls.
constexpr std::string_view kEnter =
    "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1000h\x1b[?1003h\x1b[?1006h\x1b[0m\x1b[2J\x1b[H";
// The leading CAN ends any sequence a signal may have cut off half-way (a
// colour, a picture), so the terminal reads the rest as meant.
constexpr std::string_view kLeave =
    "\x18\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Every signal whose default action ends the process, but SIGINT (noted,
// see below), SIGKILL (cannot be caught) and SIGXFSZ (ignored by the file
// layer, so that a write past the file-size limit fails as a write): the
// terminal is given back before the process ends by it. The real-time
// signals are added when the session opens.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP,  SIGQUIT,   SIGSEGV, SIGBUS,  SIGFPE,    SIGABRT,
                                 SIGILL,  SIGTRAP, SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM,   SIGSYS,
                                 SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr int kNoteSignals[] = {SIGINT, SIGWINCH, SIGCONT, SIGTSTP};

// Everything the signal handlers need, fixed in size and set up before any
// handler is installed: they may only use async-signal-safe calls on it.
// There is one terminal, so there is one of these; it is reset when the
// session closes.
struct Shared {
  volatile sig_atomic_t Active = 0;
  volatile sig_atomic_t Interrupt = 0;
  volatile sig_atomic_t Resized = 0;
  volatile sig_atomic_t Continued = 0;
  int In = -1;
  int Out = -1;
  int PipeRead = -1;
  int PipeWrite = -1;
  termios Saved{};
  termios Raw{};
  char Leave[512] = {};
  std::size_t LeaveLen = 0;
  struct sigaction Old[NSIG] = {};
  stack_t OldStack{};
  bool StackSet = false;
};

Shared g;
alignas(16) char g_altStack[64 * 1024];
bool g_atexitRegistered = false;

void WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A terminal set non-blocking by someone else: wait until it drains.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        ::select(fd + 1, nullptr, &set, nullptr, nullptr);
        continue;
      }
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Async-signal-safe: the saved bytes and tcsetattr only.
void GiveBack() {
  if (!g.Active) return;
  WriteAll(g.Out, g.Leave, g.LeaveLen);
  // Flushing drops mouse reports still on their way, so they do not land in
  // the shell as stray text.
  ::tcsetattr(g.In, TCSAFLUSH, &g.Saved);
}

void TakeBack() {
  ::tcsetattr(g.In, TCSANOW, &g.Raw);
  WriteAll(g.Out, kEnter.data(), kEnter.size());
}

void Wake() {
  if (g.PipeWrite >= 0) {
    char b = 1;
    [[maybe_unused]] ssize_t w = ::write(g.PipeWrite, &b, 1);
  }
}

void DefaultAndRaise(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

void OnFatal(int sig) {
  GiveBack();
  g.Active = 0;
  DefaultAndRaise(sig);
  ::_exit(128 + sig);  // the default action was not to end: end anyway
}

void InstallHandler(int sig, void (*handler)(int), int flags);

void OnNote(int sig) {
  int savedErrno = errno;
  switch (sig) {
    case SIGINT:
      if (g.Interrupt) {
        // The first one was not picked up: the program is not listening.
        OnFatal(sig);
      }
      g.Interrupt = 1;
      break;
    case SIGWINCH:
      g.Resized = 1;
      break;
    case SIGCONT:
      if (g.Active) {
        TakeBack();
        g.Continued = 1;
      }
      break;
    case SIGTSTP:
      GiveBack();
      DefaultAndRaise(SIGTSTP);  // stops here, until SIGCONT
      InstallHandler(SIGTSTP, OnNote, SA_RESTART);
      // Running again: after the stop, or at once when the kernel dropped the
      // stop because no shell is there to continue us (an orphaned process
      // group). Either way the terminal is ours again.
      if (g.Active) {
        TakeBack();
        g.Continued = 1;
      }
      break;
  }
  Wake();
  errno = savedErrno;
}

void InstallHandler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (int s : kNoteSignals) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, nullptr);
}

void SaveAndInstall(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // The note handlers run with the others blocked, so they never interleave.
  for (int s : kNoteSignals) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, &g.Old[sig]);
}

void AtExit() { GiveBack(); }

bool IsCrash(int sig) {
  for (int s : kCrashSignals)
    if (s == sig) return true;
  return false;
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::Open(std::string& error) {
  if (g.Active) {
    error = "the terminal is already in use by this program";
    return nullptr;
  }
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal for the terminal front-end";
    return nullptr;
  }
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return nullptr;
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  for (int fd : fds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }

  g = Shared{};
  g.In = STDIN_FILENO;
  g.Out = STDOUT_FILENO;
  g.PipeRead = fds[0];
  g.PipeWrite = fds[1];
  g.Saved = saved;
  g.Raw = saved;
  g.Raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON);
  g.Raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  g.Raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  g.Raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  g.Raw.c_cflag |= CS8;
  // Reads return at once with what is there: the front-end waits in poll().
  g.Raw.c_cc[VMIN] = 0;
  g.Raw.c_cc[VTIME] = 0;
  std::memcpy(g.Leave, kLeave.data(), kLeave.size());
  g.LeaveLen = kLeave.size();

  // The settings take effect at once, so keys typed before start-up stay.
  if (::tcsetattr(g.In, TCSANOW, &g.Raw) != 0) {
    error = std::string("cannot put the terminal into raw mode: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    g = Shared{};
    return nullptr;
  }
  g.Active = 1;

  stack_t ss{};
  ss.ss_sp = g_altStack;
  ss.ss_size = sizeof g_altStack;
  g.StackSet = ::sigaltstack(&ss, &g.OldStack) == 0;
  for (int sig : kFatalSignals) SaveAndInstall(sig, OnFatal, IsCrash(sig) ? SA_ONSTACK : 0);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) SaveAndInstall(sig, OnFatal, 0);
  for (int sig : kNoteSignals) SaveAndInstall(sig, OnNote, SA_RESTART);
  if (!g_atexitRegistered) {
    std::atexit(AtExit);
    g_atexitRegistered = true;
  }

  WriteAll(g.Out, kEnter.data(), kEnter.size());
  return std::unique_ptr<TerminalSession>(new TerminalSession());
}

TerminalSession::~TerminalSession() {
  GiveBack();
  g.Active = 0;
  for (int sig : kFatalSignals) ::sigaction(sig, &g.Old[sig], nullptr);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) ::sigaction(sig, &g.Old[sig], nullptr);
  for (int sig : kNoteSignals) ::sigaction(sig, &g.Old[sig], nullptr);
  if (g.StackSet) ::sigaltstack(&g.OldStack, nullptr);
  ::close(g.PipeRead);
  ::close(g.PipeWrite);
  g = Shared{};
}

int TerminalSession::InputFd() const { return g.In; }
int TerminalSession::SignalFd() const { return g.PipeRead; }

bool TerminalSession::Write(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  while (n > 0) {
    ssize_t w = ::write(g.Out, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(g.Out, &set);
        ::select(g.Out + 1, nullptr, &set, nullptr, nullptr);
        continue;
      }
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool TerminalSession::ReadAvailable(std::string& into) {
  char buf[4096];
  while (true) {
    ssize_t r = ::read(g.In, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return true;
      return false;
    }
    if (r == 0) return true;  // VMIN 0: nothing more waiting
    into.append(buf, static_cast<std::size_t>(r));
    if (static_cast<std::size_t>(r) < sizeof buf) return true;
  }
}

TerminalSize TerminalSession::Size() const {
  TerminalSize s;
  winsize ws{};
  if (::ioctl(g.Out, TIOCGWINSZ, &ws) == 0) {
    s.Cols = ws.ws_col;
    s.Rows = ws.ws_row;
    s.PixelWidth = ws.ws_xpixel;
    s.PixelHeight = ws.ws_ypixel;
  }
  return s;
}

void TerminalSession::SetExtraRestore(std::string_view bytes) {
  if (bytes.size() > 256) bytes = {};
  // Built aside and switched in with signals held, so a handler never sees
  // half of it.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  std::memcpy(g.Leave, bytes.data(), bytes.size());
  std::memcpy(g.Leave + bytes.size(), kLeave.data(), kLeave.size());
  g.LeaveLen = bytes.size() + kLeave.size();
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

TerminalSession::Signals TerminalSession::TakeSignals() {
  char buf[64];
  while (::read(g.PipeRead, buf, sizeof buf) > 0) {
  }
  Signals s;
  sigset_t set, old;
  sigemptyset(&set);
  for (int sig : kNoteSignals) sigaddset(&set, sig);
  ::sigprocmask(SIG_BLOCK, &set, &old);
  s.Interrupt = g.Interrupt != 0;
  s.Resized = g.Resized != 0;
  s.Continued = g.Continued != 0;
  g.Interrupt = 0;
  g.Resized = 0;
  g.Continued = 0;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return s;
}

}  // namespace px
