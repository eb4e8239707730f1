// The frame sources behind OpenFrames.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"

namespace px::animation {

// "frame 3 ('depth0003.png')"
std::string FrameName(int index, const std::string& file);

// Still depth pictures, one a frame, in the order given; each is checked to
// be a readable file when the source is opened, and decoded by Load.
std::unique_ptr<FrameSource> OpenFileFrames(const std::vector<std::string>& paths, std::string& error);
// Numbered pictures: frame 0, 1, 2 ... or from the first of 0 to 4 that
// exists, up to the first number missing.
std::unique_ptr<FrameSource> OpenPatternFrames(const std::string& pattern, std::string& error);

// The frames of an animated GIF (giflib), an animated PNG, or any video.
std::unique_ptr<FrameSource> OpenGifFrames(const std::string& path, std::string& error);
std::unique_ptr<FrameSource> OpenApngFrames(const std::string& path, std::string& error);
std::unique_ptr<FrameSource> OpenVideoFrames(const std::string& path, std::string& error);

// Whether a PNG file is animated: an acTL chunk before its first IDAT.
bool IsAnimatedPng(const std::string& path);

}  // namespace px::animation
