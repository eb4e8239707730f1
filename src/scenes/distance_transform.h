// Exact Euclidean distance transform (Felzenszwalb and Huttenlocher's lower
// envelope of parabolas, a column pass then a row pass), for the bevel of
// raised letters.
#pragma once

#include <cstdint>
#include <vector>

namespace px::scenes {

// For every pixel where inside is non-zero, the squared distance in dots to
// the centre of the nearest pixel where it is zero; 0 outside. With no
// outside pixel at all, every distance is a very large number.
std::vector<float> SquaredDistanceToOutside(const std::vector<uint8_t>& inside, int width, int height);

}  // namespace px::scenes
