// The terminal front-end: the emulated PC's text screen drawn with escape
// sequences, the graphics screen as a picture where the terminal can show
// one, and keys and mouse reports turned into BIOS keystrokes and mouse
// motion. The pieces: TerminalSession (the tty and its signals), InputParser
// (bytes to events), ScreenWriter (cells to bytes) and the picture probe and
// encoders.
#include "platform/frontend/terminal/terminal_frontend.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/frontend/terminal/input_parser.h"
#include "platform/frontend/terminal/picture_output.h"
#include "platform/frontend/terminal/screen_writer.h"
#include "platform/frontend/terminal/terminal_session.h"
#include "platform/frontend/terminal/too_small_notice.h"
#include "platform/machine.h"

namespace px {
namespace {

// A VGA toggles blinking characters about every 267 ms.
constexpr int64_t kBlinkMs = 267;
// While the program works, changed screens are shown at most this often.
constexpr int64_t kPresentEveryMs = 100;
// The exit code of a program ended by Ctrl+C, as a shell reports SIGINT.
constexpr int kInterruptExit = 130;
// The terminal went away (hang-up).
constexpr int kHangupExit = 129;

int64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Cut(std::string text, int width) {
  if (width > 0 && static_cast<int>(text.size()) > width) text.resize(static_cast<std::size_t>(width));
  return text;
}

class TerminalFrontend final : public Frontend {
 public:
  TerminalFrontend(std::unique_ptr<TerminalSession> session, ColourDepth depth)
      : Session_(std::move(session)), Writer_(depth) {
    Size_ = Session_->Size();
  }

  ~TerminalFrontend() override {
    if (InGraphics_ && Encoder_) Session_->Write(Encoder_->Remove());
  }

  // Finds out once which picture protocol the terminal speaks. Keys typed
  // meanwhile go to the input parser and stay keys.
  void ProbePictures() {
    PictureKind kind = PictureKind::None;
    if (!PictureKindFromEnvironment(kind)) {
      GraphicsProbe probe(Env("TERM"), Env("TERM_PROGRAM"), std::getenv("KITTY_WINDOW_ID") != nullptr);
      std::string passthrough;
      std::string query = probe.Query();
      if (!query.empty()) {
        Session_->Write(query);
        int64_t deadline = NowMs() + probe.TimeoutMs();
        while (!probe.Done()) {
          int64_t left = deadline - NowMs();
          if (left <= 0) break;
          pollfd fd{Session_->InputFd(), POLLIN, 0};
          int r = ::poll(&fd, 1, static_cast<int>(left));
          if (r < 0 && errno != EINTR) break;
          if (r > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fd.revents & POLLIN)) break;
          std::string bytes;
          if (!Session_->ReadAvailable(bytes)) break;
          probe.Feed(bytes, passthrough);
        }
      }
      probe.Finish(passthrough);
      kind = probe.Result();
      Parser_.Feed(passthrough, NowMs());
    }
    if (kind != PictureKind::None) {
      Encoder_ = MakePictureEncoder(kind);
      if (!Encoder_) kind = PictureKind::None;
    }
    Kind_ = kind;
    if (Encoder_) {
      // A picture still up when the program ends is taken away with the rest.
      Session_->SetExtraRestore(Encoder_->Remove());
      AskPixelSize();
    }
  }

  void Poll(Machine& m) override {
    Pump(0);
    Deliver(m);
    if (NowMs() - LastPresentMs_ >= kPresentEveryMs) Present(m);
  }

  void WaitForInput(Machine& m) override {
    Pump(0);
    if (Deliver(m)) {
      Present(m);
      return;
    }
    Present(m);
    Pump(WakeTimeout(NowMs(), -1));
    Deliver(m);
    Present(m);
  }

  void Pause(Machine& m, int ms) override {
    int64_t end = NowMs() + ms;
    Pump(0);
    Deliver(m);
    Present(m);
    for (int64_t now = NowMs(); now < end; now = NowMs()) {
      Pump(WakeTimeout(now, end - now));
      Deliver(m);
      Present(m);
    }
  }

  uint32_t TimeOfDayMs() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    int64_t s = (static_cast<int64_t>(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec;
    return static_cast<uint32_t>(s * 1000 + ts.tv_nsec / 1000000);
  }

  bool CanShowPixels() const override { return Kind_ != PictureKind::None; }

  // The terminal has one sound: its bell, rung when a tone starts out of
  // silence (a beep's two tones ring it once).
  void Sound(int hz) override {
    if (hz > 0 && SoundHz_ == 0) Session_->Write("\a");
    SoundHz_ = hz;
  }

 private:
  // Waits up to timeoutMs (-1: no limit, 0: not at all) for input or a
  // signal, then takes in whatever is there.
  void Pump(int timeoutMs) {
    pollfd fds[2] = {{Session_->InputFd(), POLLIN, 0}, {Session_->SignalFd(), POLLIN, 0}};
    int r = ::poll(fds, 2, timeoutMs);
    // A hung-up terminal stays readable (at end of file) for ever: the end.
    if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) throw FrontendQuit{kHangupExit};
    int64_t now = NowMs();
    if (r > 0 && (fds[0].revents & POLLIN)) {
      std::string bytes;
      if (!Session_->ReadAvailable(bytes)) throw FrontendQuit{kHangupExit};
      Parser_.Feed(bytes, now);
    }
    if (r > 0 && (fds[1].revents & POLLIN)) {
      TerminalSession::Signals s = Session_->TakeSignals();
      if (s.Interrupt) QuitAsked_ = true;
      if (s.Resized) SizeChanged_ = true;
      if (s.Continued) {
        SizeChanged_ = true;
        Redraw_ = true;
      }
    }
    Parser_.Expire(now);
  }

  // When the next wait must end at the latest: an unfinished escape
  // sequence, a held-back mouse release, the next blink toggle, or the
  // caller's limit. -1: none.
  int WakeTimeout(int64_t now, int64_t limitMs) const {
    int64_t wake = limitMs >= 0 ? now + limitMs : -1;
    auto earliest = [&wake](int64_t t) {
      if (t >= 0 && (wake < 0 || t < wake)) wake = t;
    };
    earliest(Parser_.Deadline());
    earliest(Mouse_.Deadline());
    if (!InGraphics_ && !TooSmallShown_ && Writer_.HasBlink()) earliest((now / kBlinkMs + 1) * kBlinkMs);
    if (wake < 0) return -1;
    return static_cast<int>(std::clamp<int64_t>(wake - now, 0, 60 * 1000));
  }

  // Hands the parsed events to the machine. True when something arrived.
  bool Deliver(Machine& m) {
    if (QuitAsked_) throw FrontendQuit{kInterruptExit};
    int64_t now = NowMs();
    bool any = false;
    // A click's release that was held back, now due.
    uint16_t before = Mouse_.Buttons();
    Mouse_.Expire(now);
    if (Mouse_.Buttons() != before) {
      m.Pointer.SetButtons(Mouse_.Buttons());
      any = true;
    }
    for (const InputEvent& e : Parser_.TakeEvents()) {
      switch (e.What) {
        case InputEvent::Kind::Interrupt:
          throw FrontendQuit{kInterruptExit};
        case InputEvent::Kind::Key:
          m.Kbd.Push(e.Stroke);
          any = true;
          break;
        case InputEvent::Kind::Mouse: {
          // Only the motion between two reports is passed on: the program
          // parks the pointer where it likes and watches it move away.
          MouseTracker::Motion mv = Mouse_.Take(e.Mouse, now);
          if (mv.Dx != 0 || mv.Dy != 0) m.Pointer.MoveBy(mv.Dx, mv.Dy);
          m.Pointer.SetButtons(Mouse_.Buttons());
          any = true;
          break;
        }
        case InputEvent::Kind::PixelSize:
          AnsweredWidth_ = e.Width;
          AnsweredHeight_ = e.Height;
          NoteDirty_ = true;
          break;
      }
    }
    return any;
  }

  void AskPixelSize() {
    if (Encoder_ && Size_.PixelWidth == 0 && Size_.PixelHeight == 0) Session_->Write("\x1b[14t");
  }

  // The text area in pixels: the window size when the terminal tells it,
  // else its answer to CSI 14 t; 0 when unknown.
  void PixelArea(int& w, int& h) const {
    w = Size_.PixelWidth;
    h = Size_.PixelHeight;
    if (w == 0 && h == 0) {
      w = AnsweredWidth_;
      h = AnsweredHeight_;
    }
  }

  bool TooSmall() const {
    return Size_.Cols > 0 && Size_.Rows > 0 &&
           (Size_.Cols < TextScreen::Cols || Size_.Rows < TextScreen::Rows);
  }

  // A line under the picture when the window has too few pixels for it.
  std::string PixelNote() const {
    int w = 0, h = 0;
    PixelArea(w, h);
    if (w <= 0 || h <= 0 || (w >= Graphics::Width && h >= Graphics::Height)) return {};
    int rows = std::max(Size_.Rows, 1);
    int cellHeight = std::max(h / rows, 1);
    int row = std::min(rows, (Graphics::Height + cellHeight - 1) / cellHeight + 1);
    std::string text = "Picture needs 640x480 pixels (have " + std::to_string(w) + "x" +
                       std::to_string(h) + "): enlarge window or change font size";
    return "\x1b[" + std::to_string(row) + "H\x1b[0;7m" + Cut(text, Size_.Cols) + "\x1b[0m";
  }

  // Brings the terminal up to date with the machine's screen, writing only
  // what changed.
  void Present(Machine& m) {
    int64_t now = NowMs();
    std::string out;
    TakeNewSize();
    if (Redraw_) {
      Redraw_ = false;
      ClearScreen(out);
    }
    if (m.Gfx.Active() && Encoder_)
      ShowGraphics(m, out);
    else
      ShowText(m, now, out);
    if (!out.empty()) {
      Session_->Write(out);
      LastPresentMs_ = now;
    }
  }

  // After a resize (or a return from the background): reads the new size; a
  // size that differs asks for a full redraw and a fresh pixel-size answer.
  void TakeNewSize() {
    if (!SizeChanged_) return;
    SizeChanged_ = false;
    TerminalSize s = Session_->Size();
    if (s.Cols != Size_.Cols || s.Rows != Size_.Rows || s.PixelWidth != Size_.PixelWidth ||
        s.PixelHeight != Size_.PixelHeight)
      Redraw_ = true;
    Size_ = s;
    if (Redraw_) {
      AnsweredWidth_ = AnsweredHeight_ = 0;
      AskPixelSize();
    }
  }

  // Blanks the terminal and forgets what was shown, so that the next text,
  // picture or request to enlarge (after a view, too) is written whole.
  void ClearScreen(std::string& out) {
    out += "\x1b[0m\x1b[2J";
    Writer_.Invalidate();
    TextShown_ = false;
    TooSmallShown_ = false;
    GfxShownGen_ = 0;
  }

  // The graphics screen as a picture, sent again only when it changed, with
  // the note under it when the window is too small for it.
  void ShowGraphics(Machine& m, std::string& out) {
    if (!InGraphics_) {
      InGraphics_ = true;
      ClearScreen(out);
    }
    if (m.Gfx.Generation() != GfxShownGen_) {
      out += "\x1b[H";
      out += Encoder_->Show(m.Gfx.Pixels());
      GfxShownGen_ = m.Gfx.Generation();
      NoteDirty_ = true;
    }
    if (NoteDirty_) {
      NoteDirty_ = false;
      out += PixelNote();
    }
  }

  // The text screen: the cells that changed (or the blink phase), or the
  // notice when the terminal has too few rows or columns for it.
  void ShowText(Machine& m, int64_t now, std::string& out) {
    if (InGraphics_) {
      InGraphics_ = false;
      if (Encoder_) out += Encoder_->Remove();
      ClearScreen(out);
    }
    if (TooSmall()) {
      if (!TooSmallShown_) {
        ClearScreen(out);
        TooSmallShown_ = true;
        int row = 0;
        for (const std::string& line : TooSmallNotice(Size_.Cols, Size_.Rows))
          out += "\x1b[" + std::to_string(++row) + ";1H" + line;
      }
      return;
    }
    bool blinkOn = (now / kBlinkMs) % 2 == 0;
    if (!TextShown_ || m.Screen.Generation() != TextShownGen_ ||
        (Writer_.HasBlink() && blinkOn != BlinkShown_)) {
      out += Writer_.Update(m.Screen.Cells(), blinkOn);
      TextShown_ = true;
      TextShownGen_ = m.Screen.Generation();
      BlinkShown_ = blinkOn;
    }
  }

  std::unique_ptr<TerminalSession> Session_;
  InputParser Parser_;
  ScreenWriter Writer_;
  PictureKind Kind_ = PictureKind::None;
  std::unique_ptr<PictureEncoder> Encoder_;
  TerminalSize Size_;
  int AnsweredWidth_ = 0;
  int AnsweredHeight_ = 0;

  int64_t LastPresentMs_ = 0;
  bool SizeChanged_ = false;
  bool Redraw_ = false;
  bool QuitAsked_ = false;
  bool TextShown_ = false;
  uint64_t TextShownGen_ = 0;
  bool BlinkShown_ = true;
  bool TooSmallShown_ = false;
  bool InGraphics_ = false;
  uint64_t GfxShownGen_ = 0;
  bool NoteDirty_ = false;

  MouseTracker Mouse_;
  int SoundHz_ = 0;
};

}  // namespace

std::unique_ptr<Frontend> MakeTerminalFrontend(std::string& error) {
  std::string term = Env("TERM");
  if (term == "dumb") {
    error = "the terminal (TERM=dumb) cannot show the screen; use a terminal emulator or the window";
    return nullptr;
  }
  std::unique_ptr<TerminalSession> session = TerminalSession::Open(error);
  if (!session) return nullptr;
  auto fe = std::make_unique<TerminalFrontend>(std::move(session),
                                               ColourDepthFromEnvironment(std::getenv("COLORTERM")));
  fe->ProbePictures();
  return fe;
}

}  // namespace px
