// A quick reader for the commonest depth PNG: plain grey, 8 or 16 bits, not
// interlaced, read from memory and inflated in one call by libdeflate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image_input/grey_image.h"

namespace px::image {

// Whether the PNG's header (its first 33 bytes or more) is one that
// DecodeGreyPng takes: grey without palette, 8 or 16 bits, not interlaced.
bool IsPlainGreyPng(const uint8_t* data, std::size_t size);

// Decodes a whole PNG file held in memory into image (Max 255 or 65535, the
// samples as they are; 8-bit ones in image.Bytes when narrow says Keep). False, with image left empty, when the file holds
// anything this reader does not handle exactly as libpng would (transparency,
// an unknown critical chunk) or is damaged in any way: the caller then hands
// the same bytes to libpng, which reads what it can and says what is wrong.
bool DecodeGreyPng(const uint8_t* data, std::size_t size, GreyImage& image,
                   NarrowSamples narrow = NarrowSamples::Widen);

}  // namespace px::image
