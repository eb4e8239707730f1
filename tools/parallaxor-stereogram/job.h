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

// Animation: a name only an animation has (.gif, .apng, .webp, .webm, .mp4);
// numbered pictures (f%04d.png) keep the kind of their extension.
enum class OutputKind { Png, Pgm, Ppm, PngToStdout, Pdf, PostScript, Animation };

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
  // The sheet's orientation was named (",landscape" or ",portrait"); without
  // it the sheet turns to the depth map's.
  bool OrientationGiven = false;
};

// A length given in dots (a bare number) or with a unit (in, cm, mm), which
// becomes dots at the picture's resolution.
struct DotLength {
  double Value = 0;
  bool Inches = false;  // Value is in inches, not dots
  double Dots(double dpi) const { return Inches ? Value * dpi : Value; }
};

// Where the depth comes from besides a depth image, and what is done to it.
struct DepthSource {
  std::optional<std::string> Text;  // --text: the words, lines split at newlines
  std::string Font;                 // --font: a Pango font description (empty: the default)
  DotLength Bevel;                  // --bevel: letters' edges rounded over this length
  double Yaw = 0, Pitch = 0, Roll = 0;  // --view, for a model
  double Perspective = 0;           // --perspective: field of view in degrees (0: parallel)
  double ModelDepth = 0.5;          // --model-depth: the model's share of the depth range
  DotLength Blur;                   // --blur
  std::optional<std::string> Levels;  // --levels LOW:HIGH[:GAMMA] or auto, checked when parsed
  std::string SaveDepth;            // --save-depth FILE: the depth as a 16-bit PNG
};

// How the frames of an animation are made and played.
struct AnimationRequest {
  double Fps = 12;
  int Loop = 0;        // times it plays; 0 for ever
  bool Shimmer = false;
  int Turntable = 0;   // frames of a model's full turn; 0 for none
};

struct Job {
  std::string Input;                // the first INPUT
  std::vector<std::string> Inputs;  // every INPUT, in order (frames of an animation)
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
  DepthSource Depth;
  AnimationRequest Animation;

  bool Help = false;
  bool Version = false;
  std::vector<std::string> Given;  // the long names of the options given, in order

  bool Has(const std::string& option) const {
    for (const std::string& g : Given)
      if (g == option) return true;
    return false;
  }
};

// The resolution a picture is made at without --dpi: a picture with a size
// on paper (a sheet, a size in in, cm or mm, or a .pdf/.ps page) is for
// print; any other is for a screen at the web's reference pixel, so that it
// fuses at 100 % zoom (at 300 DPI its far plane would be about 99 mm wide on
// a monitor, wider than the eyes).
inline constexpr double PrintDpi = 300;
inline constexpr double ScreenDpi = 96;

inline bool ForPrint(const Job& job) { return IsPage(job.Kind) || job.Size.What == SizeRequest::Kind::Inches; }

// A mistake on the command line, with the one-line message for the user.
struct OptionError {
  std::string Message;
};

}  // namespace px::stereogram_tool
