/*
 * Checks the wording and line breaks of the notice for a terminal smaller than 80 x 25, first
 * against fixed examples, then by limits alone for each size.
 */
#include "platform/frontend/terminal/too_small_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace px {
namespace {

TEST(TooSmallNotice, FitsEverySizeAndSaysAsMuchAsFits) {
  struct Case {
    int Cols, Rows;
    std::vector<std::string> Lines;
  };
  // The wording shrinks with the space: at 20 columns the sentence takes three rows, so with two a
  // shorter one is used. At 2 x 2 even the bare size is cut, to "80" and "x2".
  const Case cases[] = {
      {79, 24, {"Please enlarge the terminal to 80 x 25 (now 79 x 24)."}},
      {20, 5, {"Please enlarge the", "terminal to 80 x 25", "(now 20 x 5)."}},
      {20, 2, {"Enlarge to 80 x 25", "(now 20 x 2)"}},
      {12, 2, {"Enlarge to", "80 x 25"}},
      {7, 1, {"80 x 25"}},
      {3, 1, {"80x"}},
      {2, 3, {"80", "x", "25"}},
      {2, 2, {"80", "x2"}},
      {1, 1, {"8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Cols) + " x " + std::to_string(c.Rows));
    EXPECT_EQ(TooSmallNotice(c.Cols, c.Rows), c.Lines);
  }
  // Every size up to the full screen: within the cells, never empty.
  for (int cols = 1; cols <= 80; ++cols)
    for (int rows = 1; rows <= 25; ++rows) {
      const std::vector<std::string> lines = TooSmallNotice(cols, rows);
      // Without this an empty notice would pass both limits below.
      ASSERT_FALSE(lines.empty());
      ASSERT_LE(lines.size(), static_cast<std::size_t>(rows));
      for (const std::string& l : lines) ASSERT_LE(l.size(), static_cast<std::size_t>(cols)) << cols << " x " << rows;
    }
}

}  // namespace
}  // namespace px
