// The window front-end: an SDL2 window showing the text screen in the VGA's
// 8 x 16 font at 4:3, or the graphics screen pixel for pixel, scaled by whole
// multiples; keys become PC keystrokes, mouse motion moves the driver's
// pointer, and the speaker plays through SDL audio.
#include "platform/frontend/window/window_frontend.h"

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/frontend/window/key_mapping.h"
#include "platform/frontend/window/quiet_sound.h"
#include "platform/frontend/window/text_rasteriser.h"
#include "platform/machine.h"
#include "platform/vga_palette.h"

namespace px {
namespace {

// SIGINT and SIGTERM, noted by the handler and acted on at the next poll:
// the program ends as it does in the terminal (exit status 130 for Ctrl+C,
// the signal's own end for SIGTERM), rather than as a closed window.
volatile std::sig_atomic_t EndingSignal = 0;

extern "C" void NoteEndingSignal(int sig) { EndingSignal = sig; }

void TakeEndingSignals() {
  EndingSignal = 0;
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction sa {};
    sa.sa_handler = NoteEndingSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

void QuitOnEndingSignal() {
  const int sig = EndingSignal;
  if (sig == SIGINT) throw FrontendQuit{130};
  if (sig == SIGTERM) throw FrontendQuit{128 + SIGTERM, SIGTERM};
}

constexpr int LogicalWidth = 640;
constexpr int LogicalHeight = 480;
constexpr int MinFrameMs = 16;  // at most about 60 frames a second while drawing
constexpr uint64_t AudioIdleMs = 2000;

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// The video drivers that show a window on the display the environment
// names. Left to itself SDL would settle for its invisible off-screen
// driver when no display can be reached. Empty: there is no display.
const char* DisplayDrivers() {
  bool x11 = Named("DISPLAY");
  bool wayland = Named("WAYLAND_DISPLAY");
  if (x11 && wayland) return "x11,wayland";
  if (x11) return "x11";
  if (wayland) return "wayland";
  return "";
}

uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// A square wave at the speaker's frequency, filled in by SDL's audio thread.
struct Speaker {
  std::atomic<int> Hz{0};
  double Phase = 0;
  int Rate = 44100;

  static void Fill(void* self, Uint8* stream, int len) {
    auto* s = static_cast<Speaker*>(self);
    auto* out = reinterpret_cast<int16_t*>(stream);
    int n = len / 2;
    int hz = s->Hz.load();
    for (int i = 0; i < n; ++i) {
      if (hz <= 0) {
        out[i] = 0;
        continue;
      }
      s->Phase += static_cast<double>(hz) / s->Rate;
      if (s->Phase >= 1) s->Phase -= 1;
      out[i] = s->Phase < 0.5 ? 6000 : -6000;
    }
  }
};

class WindowFrontend : public Frontend {
 public:
  bool Open(std::string& error) {
    // SDL_VIDEODRIVER, when set, still picks the driver (a normal-priority
    // hint yields to it).
    if (!Named("SDL_VIDEODRIVER")) {
      const char* drivers = DisplayDrivers();
      if (!*drivers) {
        error = "cannot open a window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
      }
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
    }
    // SDL would turn SIGINT and SIGTERM into a closed window (exit status
    // 0); the front-end takes them itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    TakeEndingSignals();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = std::string("cannot open a window on the display: ") + SDL_GetError();
      return false;
    }
    Window_ = SDL_CreateWindow("Parallaxor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, LogicalWidth * 2,
                               LogicalHeight * 2, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!Window_) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    Renderer_ = SDL_CreateRenderer(Window_, -1, SDL_RENDERER_ACCELERATED);
    if (!Renderer_) Renderer_ = SDL_CreateRenderer(Window_, -1, SDL_RENDERER_SOFTWARE);
    if (!Renderer_) {
      error = std::string("cannot draw in the window: ") + SDL_GetError();
      return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_RenderSetLogicalSize(Renderer_, LogicalWidth, LogicalHeight);
    SDL_RenderSetIntegerScale(Renderer_, SDL_TRUE);
    TextTexture_ = SDL_CreateTexture(Renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     TextPixelsWide, TextPixelsHigh);
    GraphicsTexture_ = SDL_CreateTexture(Renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         LogicalWidth, LogicalHeight);
    if (!TextTexture_ || !GraphicsTexture_) {
      error = std::string("cannot draw in the window: ") + SDL_GetError();
      return false;
    }
    SDL_SetRelativeMouseMode(SDL_TRUE);
    SDL_ShowCursor(SDL_DISABLE);
    for (int i = 0; i < 16; ++i)
      Argb_[i] = 0xFF000000u | (uint32_t(VgaPalette[i].R) << 16) | (uint32_t(VgaPalette[i].G) << 8) |
                 VgaPalette[i].B;
    return true;
  }

  ~WindowFrontend() override {
    if (std::getenv("PARALLAXOR_WINDOW_STATS") && GraphicsFrames_ > 0)
      std::fprintf(stderr, "window: %llu graphics frames, %.2f ms each on average\n",
                   static_cast<unsigned long long>(GraphicsFrames_), GraphicsFrameUs_ / 1000.0 / GraphicsFrames_);
    if (Audio_) CloseAudio();
    if (TextTexture_) SDL_DestroyTexture(TextTexture_);
    if (GraphicsTexture_) SDL_DestroyTexture(GraphicsTexture_);
    if (Renderer_) SDL_DestroyRenderer(Renderer_);
    if (Window_) SDL_DestroyWindow(Window_);
    SDL_Quit();
    ReleaseAlsa(Alsa_);
  }

  void Poll(Machine& m) override {
    QuitOnEndingSignal();
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(m, e);
    uint64_t now = NowMs();
    if (now - LastFrameMs_ >= MinFrameMs) Present(m);
  }

  void WaitForInput(Machine& m) override {
    Present(m);
    CloseAudioWhenSilent();
    bool blink = !m.Gfx.Active() && ScreenHasBlink(m.Screen);
    int timeout = blink ? BlinkPhaseMs / 2 : 1000;
    SDL_Event e;
    // A signal wakes the wait (SDL checks for one at least every 10 ms).
    if (SDL_WaitEventTimeout(&e, timeout)) {
      Handle(m, e);
      while (SDL_PollEvent(&e)) Handle(m, e);
    }
    QuitOnEndingSignal();
    Present(m);
  }

  void Pause(Machine& m, int ms) override {
    Present(m);
    uint64_t end = NowMs() + static_cast<uint64_t>(ms);
    for (uint64_t now = NowMs(); now < end; now = NowMs()) {
      SDL_Event e;
      int left = static_cast<int>(end - now);
      if (SDL_WaitEventTimeout(&e, left < 50 ? left : 50)) Handle(m, e);
      QuitOnEndingSignal();
      Present(m);
    }
  }

  uint32_t TimeOfDayMs() override {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
  }

  bool CanShowPixels() const override { return true; }

  void Sound(int hz) override {
    Speaker_.Hz.store(hz);
    if (hz > 0 && !Audio_) OpenAudio();
    if (Audio_) SDL_PauseAudioDevice(Audio_, hz > 0 ? 0 : 1);
    if (hz <= 0) SilentSinceMs_ = NowMs();
  }

 private:
  // The sound device is opened at the first tone and closed again after a
  // while of silence: even paused, an open device keeps a thread waking.
  // Without a device the program stays silent, on the screen and off it.
  void OpenAudio() {
    if (AudioFailed_) return;
    if (!Alsa_) Alsa_ = SilenceAlsa();
    StderrMuted quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      AudioFailed_ = true;  // no sound device is fine
      return;
    }
    SDL_AudioSpec want{};
    want.freq = Speaker_.Rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &Speaker::Fill;
    want.userdata = &Speaker_;
    SDL_AudioSpec got{};
    Audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (Audio_) {
      Speaker_.Rate = got.freq;
    } else {
      AudioFailed_ = true;
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }

  void CloseAudio() {
    StderrMuted quiet;
    SDL_CloseAudioDevice(Audio_);
    Audio_ = 0;
  }

  void CloseAudioWhenSilent() {
    if (Audio_ && Speaker_.Hz.load() <= 0 && NowMs() - SilentSinceMs_ > AudioIdleMs) CloseAudio();
  }

  void Handle(Machine& m, const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        throw FrontendQuit{0};
      case SDL_KEYDOWN: {
        KeyStroke k;
        WindowKeyAction action = WindowKeyAction::None;
        bool mapped = MapSdlKey(e.key.keysym.sym, e.key.keysym.mod, k, action);
        if (action == WindowKeyAction::Quit) throw FrontendQuit{130};
        if (action == WindowKeyAction::ToggleFullScreen) {
          FullScreen_ = !FullScreen_;
          SDL_SetWindowFullscreen(Window_, FullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          Force_ = true;
        }
        if (mapped) m.Kbd.Push(k);
        break;
      }
      case SDL_MOUSEMOTION: {
        // One text cell on the screen is 8 driver pixels each way.
        float scale = Scale();
        float cellHigh = 16.0f * LogicalHeight / TextPixelsHigh;
        AccX_ += static_cast<float>(e.motion.xrel) / scale;
        AccY_ += static_cast<float>(e.motion.yrel) / scale * 8.0f / cellHigh;
        int dx = static_cast<int>(AccX_);
        int dy = static_cast<int>(AccY_);
        AccX_ -= static_cast<float>(dx);
        AccY_ -= static_cast<float>(dy);
        if (dx || dy) m.Pointer.MoveBy(dx, dy);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        uint16_t bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
        uint16_t b = m.Pointer.Buttons();
        b = e.type == SDL_MOUSEBUTTONDOWN ? static_cast<uint16_t>(b | bit) : static_cast<uint16_t>(b & ~bit);
        m.Pointer.SetButtons(b);
        break;
      }
      case SDL_WINDOWEVENT:
        Force_ = true;
        break;
      default:
        break;
    }
  }

  float Scale() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(Renderer_, &w, &h);
    int s = std::min(w / LogicalWidth, h / LogicalHeight);
    return s < 1 ? 1.0f : static_cast<float>(s);
  }

  // Draws what the devices hold when it changed since the last frame.
  void Present(Machine& m) {
    bool graphics = m.Gfx.Active();
    bool blinkVisible = (NowMs() / BlinkPhaseMs) % 2 == 0;
    bool changed = Force_ || graphics != ShownGraphics_ ||
                   (graphics ? m.Gfx.Generation() != ShownGfx_
                             : m.Screen.Generation() != ShownText_ ||
                                   (blinkVisible != ShownBlink_ && ScreenHasBlink(m.Screen)));
    if (!changed) return;
    auto started = std::chrono::steady_clock::now();
    void* pixels = nullptr;
    int pitch = 0;
    SDL_SetRenderDrawColor(Renderer_, 0, 0, 0, 255);
    SDL_RenderClear(Renderer_);
    if (graphics) {
      if (SDL_LockTexture(GraphicsTexture_, nullptr, &pixels, &pitch) == 0) {
        const auto& fb = m.Gfx.Pixels();
        for (int y = 0; y < LogicalHeight; ++y) {
          auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
          for (int x = 0; x < LogicalWidth; ++x) row[x] = Argb_[fb[y * LogicalWidth + x] & 15];
        }
        SDL_UnlockTexture(GraphicsTexture_);
      }
      SDL_RenderCopy(Renderer_, GraphicsTexture_, nullptr, nullptr);
      ShownGfx_ = m.Gfx.Generation();
    } else {
      RasteriseText(m.Screen, blinkVisible, Indices_.data());
      if (SDL_LockTexture(TextTexture_, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < TextPixelsHigh; ++y) {
          auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
          for (int x = 0; x < TextPixelsWide; ++x) row[x] = Argb_[Indices_[y * TextPixelsWide + x]];
        }
        SDL_UnlockTexture(TextTexture_);
      }
      SDL_RenderCopy(Renderer_, TextTexture_, nullptr, nullptr);  // 640 x 400 shown at 4:3
      ShownText_ = m.Screen.Generation();
      ShownBlink_ = blinkVisible;
    }
    SDL_RenderPresent(Renderer_);
    if (graphics) {
      ++GraphicsFrames_;
      GraphicsFrameUs_ += static_cast<double>(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
    }
    ShownGraphics_ = graphics;
    Force_ = false;
    LastFrameMs_ = NowMs();
  }

  SDL_Window* Window_ = nullptr;
  SDL_Renderer* Renderer_ = nullptr;
  SDL_Texture* TextTexture_ = nullptr;
  SDL_Texture* GraphicsTexture_ = nullptr;
  SDL_AudioDeviceID Audio_ = 0;
  void* Alsa_ = nullptr;
  bool AudioFailed_ = false;
  uint64_t SilentSinceMs_ = 0;
  Speaker Speaker_;
  std::array<uint32_t, 16> Argb_{};
  std::vector<uint8_t> Indices_ = std::vector<uint8_t>(TextPixelsWide * TextPixelsHigh);
  uint64_t ShownText_ = 0;
  uint64_t ShownGfx_ = 0;
  bool ShownBlink_ = true;
  bool ShownGraphics_ = false;
  bool Force_ = true;
  bool FullScreen_ = false;
  uint64_t LastFrameMs_ = 0;
  float AccX_ = 0;
  float AccY_ = 0;
  // Frame times of the graphics screen, printed on request at the end.
  uint64_t GraphicsFrames_ = 0;
  double GraphicsFrameUs_ = 0;
};

}  // namespace

std::unique_ptr<Frontend> MakeWindowFrontend(std::string& error) {
  auto fe = std::make_unique<WindowFrontend>();
  if (!fe->Open(error)) return nullptr;
  return fe;
}

}  // namespace px
