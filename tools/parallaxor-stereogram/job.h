// What one run of the command asks for, as the option table fills it in.
// The generator's own settings are held as the generator names them, so an
// option has one name from the command line down to the library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stereo/stereogram.h"

namespace px::stereogram_tool {

enum class OutputKind { Png, Pgm, Ppm, PngToStdout, Pdf, PostScript };

inline bool IsPage(OutputKind kind) { return kind == OutputKind::Pdf || kind == OutputKind::PostScript; }

// The picture's size as asked: none (the depth map's own, in dots), in dots,
// or in inches (a sheet's when OnPaper).
struct SizeRequest {
  enum class Kind { FromInput, Dots, Inches } What = Kind::FromInput;
  int WidthDots = 0, HeightDots = 0;
  double WidthInches = 0, HeightInches = 0;
  // The size is a sheet's (--paper): on a page the picture fills the sheet
  // inside the margin, on an image it is the sheet's size.
  bool OnPaper = false;
};

struct Job {
  std::string Input;
  std::string Output;
  OutputKind Kind = OutputKind::Png;
  SizeRequest Size;
  std::string Title;    // a page's caption
  std::string Texture;  // the texture's file, when the pattern is a texture
  std::optional<uint64_t> Seed;
  int Threads = 0;  // 0: one a core
  bool Quiet = false;
  // Geometry (its Dpi too), depth handling, pattern, anaglyph and guides;
  // the size, seed and threads are filled in once the input is read.
  stereo::StereogramSettings Settings;

  bool Help = false;
  bool Version = false;
  std::vector<std::string> Given;  // the long names of the options given, in order

  bool Has(const std::string& option) const {
    for (const std::string& g : Given)
      if (g == option) return true;
    return false;
  }
};

// A mistake on the command line, with the one-line message for the user.
struct OptionError {
  std::string Message;
};

}  // namespace px::stereogram_tool
