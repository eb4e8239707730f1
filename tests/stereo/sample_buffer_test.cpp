// The depth map's byte buffer: small and huge-page sized ones keep what was
// put in them as they grow, shrink and are copied, and a value given is set.
#include "stereo/sample_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace px::stereo {
namespace {

TEST(SampleBuffer, KeepsItsSamplesAsItGrowsAndIsCopied) {
  for (std::size_t size : {std::size_t{1000}, std::size_t{5} << 20}) {
    SCOPED_TRACE(size);
    ByteSamples b(size, 7);
    EXPECT_EQ(b.front(), 7);
    EXPECT_EQ(b.back(), 7);
    for (std::size_t i = 0; i < size; i += 4093) b[i] = static_cast<uint8_t>(i % 251);
    b.resize(size * 3);  // moved to a larger buffer: the old samples come along
    for (std::size_t i = 0; i < size; i += 4093) ASSERT_EQ(b[i], i % 251) << i;
    b.resize(size / 2);
    const ByteSamples copy = b;
    for (std::size_t i = 0; i < size / 2; i += 4093) ASSERT_EQ(copy[i], i % 251) << i;
    b.assign(size, 200);
    EXPECT_EQ(b[size / 3], 200);
  }
}

}  // namespace
}  // namespace px::stereo
