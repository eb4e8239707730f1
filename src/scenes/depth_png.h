// A depth picture as a 16-bit grey PNG (white near), for saving the depth a
// scene made.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "scenes/depth_image.h"

namespace px::scenes {

// Takes the encoded bytes piece by piece, in order; false stops the writing.
using ByteWriter = std::function<bool(const uint8_t* data, std::size_t size)>;

// Writes the PNG through the writer. False with a message when the picture
// is empty or the writer refused bytes (after which nothing more is written).
bool WriteDepthPng(const DepthImage& image, const ByteWriter& write, std::string& error);
// The same into a stream opened for writing (not closed here).
bool WriteDepthPng(const DepthImage& image, std::FILE* file, std::string& error);
// The whole PNG in memory; empty for an empty picture.
std::vector<uint8_t> EncodeDepthPng(const DepthImage& image);

}  // namespace px::scenes
