/*
 * Checks how the text screen treats positions off its edges, what a mode set resets, and that the
 * code page 437 mapping gives distinct characters. Positions count from 1, and the generation
 * counter shows whether a write was ignored.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"

#include <set>

namespace px {
namespace {

TEST(TextScreen, WritesPastColumn80ContinueOnTheNextRowAndOutsideIsIgnored) {
  TextScreen s;
  s.Put(81, 1, Cell{'A', 0x1F});
  EXPECT_EQ(s.Get(1, 2).Ch, 'A');
  uint64_t before = s.Generation();
  s.Put(1, 26, Cell{'B', 0x1F});
  s.Put(0, 1, Cell{'B', 0x1F});
  EXPECT_EQ(s.Generation(), before);
}

TEST(TextScreen, ModeSetClearsAndDumpShowsCodePage437) {
  TextScreen s;
  s.Put(1, 1, Cell{219, 0x11});
  s.Put(2, 1, Cell{176, 0x17});
  // Each of the two characters takes three bytes in UTF-8, hence six.
  EXPECT_EQ(s.RowText(1).substr(0, 6), "\u2588\u2591");
  s.SetMode(3);
  EXPECT_EQ(s.Get(1, 1), Cell{});
  // Two hex digits for each cell: a cleared cell has attribute 07.
  EXPECT_EQ(s.DumpAttrs().substr(0, 4), "0707");
}

TEST(Cp437, EveryCharacterMapsToADistinctCodePoint) {
  std::set<char32_t> seen;
  for (int c = 1; c < 256; ++c) seen.insert(Cp437ToUnicode(static_cast<uint8_t>(c)));
  EXPECT_EQ(seen.size(), 255u);
  EXPECT_EQ(Cp437ToUnicode(16), U'\u25BA');
  EXPECT_EQ(Cp437ToUnicode(196), U'\u2500');
}

}  // namespace
}  // namespace px
