// A whole single-image random-dot stereogram: depth map in, encoded picture
// out, rows built in parallel and put out in order as they are done.
#pragma once

#include <cstddef>

#include <cstdint>
#include <functional>
#include <string>

#include "stereo/byte_sink.h"
#include "stereo/depth_map.h"
#include "stereo/geometry.h"
#include "stereo/pattern.h"
#include "stereo/raster_encoder.h"

namespace px::stereo {

enum class Anaglyph { None, RedCyan, RedGreen, RedBlue };

struct StereogramSettings {
  Geometry Geo;
  int Width = 0;                 // picture size in dots (without the guides)
  int Height = 0;
  bool Nearest = false;          // the depth scaled in crisp steps (default: bilinear)
  bool Fill = false;             // the depth map covers the picture, its overhang cut off
  bool Invert = false;           // the map's white is far
  bool Cross = false;            // for cross-eyed viewing
  bool HiddenSurface = true;
  Pattern Dots;                  // what free pixels are made of
  int Oversample = 1;            // rows built this many times wider, then filtered down
  Anaglyph Glasses = Anaglyph::None;  // an anaglyph instead of a single-image stereogram
  bool Guides = false;           // convergence marks in a strip above the picture
  bool ColourOutput = false;     // RGB pixels even for a grey picture
  bool Indexed = false;          // palette indices where the picture has few colours
  uint64_t Seed = 0;
  int Threads = 1;
};

// The raster the settings make: the picture's size with the guides' strip,
// and the pixel format (1 bit for plain dots, grey for grey levels or
// oversampled dots, RGB for colours, textures and anaglyphs); with Indexed,
// palette indices for every picture whose colours ColoursOf lists.
RasterInfo PictureRaster(const StereogramSettings& settings);

// Rows of the guides' strip (0 without guides), and the distance of the two
// marks in dots: the far plane's separation, where the eyes meet when they
// look through the picture at its background.
int GuideRows(const StereogramSettings& settings);
int GuideSeparation(const StereogramSettings& settings);

// Rows of the picture are built and encoded this many at a time, for rows
// `width` dots wide that pack into rowBytes bytes: the number depends on the
// picture alone, so the output never depends on the threads. A band of
// packed rows holds at most 128 KiB, so that its deflate works in the
// nearest caches (RGB rows in bands of 64 took 1.5 x the time on 15 threads).
int BandRows(int width, std::size_t rowBytes);

// The largest picture the generator makes: a billion dots, and no side above
// 200,000 dots (a row's working memory grows with the width).
inline constexpr long long MaxDots = 1000000000LL;
inline constexpr int MaxSide = 200000;
// Resolution, eye separation (inches), oversampling and threads it takes.
inline constexpr double MaxDpi = 10000;
inline constexpr double MaxEyeInches = 100;
inline constexpr int MaxOversample = 8;
inline constexpr int MaxThreads = 1024;
// Pattern sizes: grey levels and colours in a palette.
inline constexpr int MinColours = 2;
inline constexpr int MaxColours = 256;

// The picture's size is within the limits above, its resolution and eyes
// make at least two depth planes, and it is wider than the far plane's
// separation. Empty when so; otherwise a one-line reason, such as "the
// picture would be 300000 x 2 dots: too large (...)".
std::string CheckPictureGeometry(const StereogramSettings& settings);

// Every setting and the depth map checked before anything is built: the
// geometry above, the pattern (a texture given and whole, 2 to 256 colours
// or grey levels, a density above 0), the oversampling and threads, what an
// anaglyph cannot take (colours, oversampling, cross-eyed, guides), a
// texture that can be fitted to its tile, and a depth map whose samples fill
// its size and lie within 0..Max. Empty when the
// generator can make the picture; otherwise a one-line reason.
std::string CheckStereogram(const DepthMap& map, const StereogramSettings& settings);

// Builds the picture and writes it through the encoder to the sink, after
// CheckStereogram: an invalid call returns false with its reason and writes
// nothing. progress (may be empty) is called on the calling thread with the
// rows put out so far. False when the sink refused bytes or memory ran out;
// error says which.
bool RenderStereogram(const DepthMap& map, const StereogramSettings& settings, RasterEncoder& encoder,
                      ByteSink& sink, const std::function<void(int rowsDone)>& progress, std::string& error);

}  // namespace px::stereo
