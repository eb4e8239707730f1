// Pictures in the terminal: which protocol the terminal speaks, found by one
// bounded probe at start-up, and the encoders that turn the framebuffer into
// the bytes that show it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics.h"

namespace px {

enum class PictureKind { None, Sixel, Kitty };

// The probe as a pure parser: the front-end writes Query() to the terminal,
// feeds it every byte it reads back, and calls Finish() when the time is up.
class GraphicsProbe {
 public:
  // Hints from the environment (TERM, TERM_PROGRAM, KITTY_WINDOW_ID) may
  // shorten the probe; they never overrule what the terminal answers.
  explicit GraphicsProbe(std::string_view term = {}, std::string_view termProgram = {},
                         bool kittyWindow = false);
  ~GraphicsProbe();

  // The bytes to send to the terminal.
  std::string Query() const;
  // Takes bytes read from the terminal. Answers to the probe are swallowed;
  // everything else (keys typed meanwhile) is appended to passthrough.
  void Feed(std::string_view bytes, std::string& passthrough);
  // True once the terminal's answers settle the question.
  bool Done() const;
  // The waiting time is over: whatever was not an answer is handed back.
  void Finish(std::string& passthrough);
  PictureKind Result() const;

 private:
  struct State;
  std::unique_ptr<State> S_;
};

// PARALLAXOR_GRAPHICS=kitty|sixel|none decides outright; otherwise the probe.
// Returns true and sets kind when the variable decides.
bool PictureKindFromEnvironment(PictureKind& kind);

class PictureEncoder {
 public:
  virtual ~PictureEncoder() = default;
  // The bytes that show the whole framebuffer at the top left of the screen,
  // pixel for pixel, replacing an earlier picture. The cursor is expected at
  // the top left.
  virtual std::string Show(const Graphics::Framebuffer& pixels) = 0;
  // The bytes that remove the picture from the screen.
  virtual std::string Remove() = 0;
};

std::unique_ptr<PictureEncoder> MakePictureEncoder(PictureKind kind);

}  // namespace px
