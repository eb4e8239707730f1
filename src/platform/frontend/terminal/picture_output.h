// Pictures in the terminal: which protocol the terminal speaks, found by one
// bounded probe at start-up, and the encoders that turn the framebuffer into
// the bytes that show it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics.h"

namespace px {

enum class PictureKind { None, Sixel, Kitty };

// The probe as a pure parser: the front-end writes Query() to the terminal,
// feeds it every byte it reads back until Done(), and calls Finish() when
// TimeoutMs() has passed without that. The kitty graphics query goes first,
// then the primary device attributes request, which every terminal answers:
// a kitty "OK" that comes before the attributes means the kitty protocol,
// otherwise a 4 among the attributes means sixel, otherwise no pictures.
class GraphicsProbe {
 public:
  // Hints from the environment (TERM, TERM_PROGRAM, KITTY_WINDOW_ID) may
  // shorten the probe; they never overrule what the terminal answers.
  explicit GraphicsProbe(std::string_view term = {}, std::string_view termProgram = {},
                         bool kittyWindow = false);
  ~GraphicsProbe();

  // The bytes to send to the terminal; empty when there is nothing worth
  // asking (TERM=dumb), and then Done() is true at once. On the Linux
  // console (TERM=linux) and in GNU screen (TERM=screen*, TERM_PROGRAM not
  // tmux) only the device attributes are asked.
  std::string Query() const;
  // The longest time to wait for the answers, in milliseconds.
  int TimeoutMs() const;
  // Takes bytes read from the terminal, in pieces of any size. Answers to the
  // probe are swallowed; everything else (keys typed meanwhile) is appended
  // to passthrough, unchanged and in order. A piece that may be the start of
  // an answer is held until the next Feed() or Finish(). Once Done(), every
  // byte passes through.
  void Feed(std::string_view bytes, std::string& passthrough);
  // True once the terminal's answers settle the question.
  bool Done() const;
  // The waiting time is over: whatever was held and is not a whole answer
  // is handed back. Harmless after Done().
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
  // the top left; the bytes home it themselves and put it back where it was.
  virtual std::string Show(const Graphics::Framebuffer& pixels) = 0;
  // The bytes that remove the picture from the screen. A sixel picture is
  // part of the cells it covers, so removing it clears the screen: the
  // front-end repaints every cell afterwards.
  virtual std::string Remove() = 0;
};

// nullptr for PictureKind::None, and when the encoder cannot be set up.
std::unique_ptr<PictureEncoder> MakePictureEncoder(PictureKind kind);
std::unique_ptr<PictureEncoder> MakeSixelEncoder();
std::unique_ptr<PictureEncoder> MakeKittyEncoder();

// The id under which the kitty encoder stores its one image in the terminal.
inline constexpr unsigned KittyImageId = 4377;
// The id of the probe's query image; the answer carries it back.
inline constexpr unsigned KittyQueryId = 31;
// The longest base64 payload of one kitty escape sequence.
inline constexpr size_t KittyChunkBytes = 4096;

}  // namespace px
