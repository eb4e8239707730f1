// The 640 x 480 graphics screen as a PNG: 4 bits a pixel, palette index =
// the colour number, the palette the VGA colours of vga_palette.h. The
// terminal shows it through kitty's protocol; rlekit writes it to a file.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics.h"

namespace px {

// How hard zlib tries: Fast for a screen sent on every change (a few
// milliseconds), Small for a file that is kept.
enum class PngEffort { Fast, Small };

// The PNG file's bytes; false (and out empty) only when libpng fails.
bool EncodeScreenPng(const Graphics::Framebuffer& pixels, PngEffort effort, std::vector<uint8_t>& out);

}  // namespace px
